%ZEVK_Interrupt  Interrupt: runs the function-call subsystem it drives as an asynchronous task.
%  Family: Asynchronous task. Dialog: 9 parameters.
%
%  0  reserved_0
%       Kept for the block's dialog; not read. Any value. Example: 0
%
%  1  reserved_1
%       Kept for the block's dialog; not read. Any value. Example: 0
%
%  2  reserved_2
%       Kept for the block's dialog; not read. Any value. Example: 0
%
%  3  reserved_3
%       Kept for the block's dialog; not read. Any value. Example: 0
%
%  4  timer_size
%       Width of the task's timer. 32 for a uint32 timer; any other value
%       for uint16. Example: 32
%
%  5  options_selector
%       Which options word the task declares. 1 for 0x10000022; any other
%       value for 0x62. Example: 1
%
%  6  timing_source
%       What times the task. 1 no timer; 2 or 3 a timer of timer_resolution;
%       any other value is refused with "Invalid setting for timing source
%       for asynchronous subsystem (interrupt block)". Example: 2
%
%  7  timer_resolution
%       Resolution of the task's timer in seconds. Any value; read only with
%       timing_source 2 or 3. Example: 1e-6
%
%  8  priority
%       Priority of the task. The task priority is -100 times this value,
%       truncated. Example: 3
%
%  Example (the sizes query):
%    ZEVK_Interrupt([],[],[],0,0,0,0,0,32,1,2,1e-6,3)
%
%  See also zevk, Contents.

% The deliverable of the same name beside this file answers every call;
% this file only carries the help text.
error('zevk:noDeliverable', 'ZEVK_Interrupt: the deliverable (MEX file) is missing beside this help file');
