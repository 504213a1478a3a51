%ZEVK_IdleTask  Idle task: runs the function-call subsystem it drives at a fixed priority, without a timer.
%  Family: Asynchronous task. Dialog: 4 parameters.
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
%  Example (the sizes query):
%    ZEVK_IdleTask([],[],[],0,0,0,0,0)
%
%  See also zevk, Contents.

% The deliverable of the same name beside this file answers every call;
% this file only carries the help text.
error('zevk:noDeliverable', 'ZEVK_IdleTask: the deliverable (MEX file) is missing beside this help file');
