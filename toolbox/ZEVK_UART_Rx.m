%ZEVK_UART_Rx  UART receiver: a uint8 data output.
%  Family: UART. Dialog: 4 parameters.
%
%  0  sample_time
%       Sample time of the block. The period, or [period offset]. -1
%       inherits the period from the driving block. More than two elements
%       is an error; an empty value leaves the host's sample time. Example:
%       0.01
%
%  1  leading_output
%       Whether a scalar output comes before the data output. 1 adds output
%       0, a scalar that settles to int8, uint8, int16 or uint16 (uint16 if
%       nothing settles it); 0 none. Example: 1
%
%  2  data_width
%       Width of the uint8 data output. Negative: dynamically sized (width
%       10 if nothing settles it); otherwise the width, 0 included. Example:
%       8
%
%  3  options
%       Option bits: extra boolean ports. 0 none; 1 adds a boolean input
%       port; 2 adds a boolean output port after the data output; 3 both.
%       Example: 0
%
%  Example (the sizes query):
%    ZEVK_UART_Rx([],[],[],0,0.01,1,8,0)
%
%  Sample time.
%    0.01 runs the block every 0.01 s; [0.01 0.005] adds an offset of 0.005
%    s; -1 inherits the sample time.
%
%  See also zevk, Contents.

% The deliverable of the same name beside this file answers every call;
% this file only carries the help text.
error('zevk:noDeliverable', 'ZEVK_UART_Rx: the deliverable (MEX file) is missing beside this help file');
