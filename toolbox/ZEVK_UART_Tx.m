%ZEVK_UART_Tx  UART transmitter: a data input of any size.
%  Family: UART. Dialog: 4 parameters.
%
%  0  sample_time
%       Sample time of the block. The period, or [period offset]. -1
%       inherits the period from the driving block. More than two elements
%       is an error; an empty value leaves the host's sample time. Example:
%       0.01
%
%  1  options
%       Option bits: extra boolean ports. 0 none; 1 adds a boolean input
%       port after the data input; 2 adds a boolean output port; 3 both.
%       Example: 0
%
%  2  leading_input
%       Whether a scalar input comes before the data input. 1 adds input 0,
%       a scalar that settles to uint8, uint16 or uint32 (uint16 if nothing
%       settles it); 0 none. Example: 0
%
%  3  status_output
%       Whether the block has a uint16 status output. 1 adds output 0, a
%       uint16 scalar; 0 none. Example: 1
%
%  Example (the sizes query):
%    ZEVK_UART_Tx([],[],[],0,0.01,0,0,1)
%
%  Sample time.
%    0.01 runs the block every 0.01 s; [0.01 0.005] adds an offset of 0.005
%    s; -1 inherits the sample time.
%
%  See also zevk, Contents.

% The deliverable of the same name beside this file answers every call;
% this file only carries the help text.
error('zevk:noDeliverable', 'ZEVK_UART_Tx: the deliverable (MEX file) is missing beside this help file');
