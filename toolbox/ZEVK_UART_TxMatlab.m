%ZEVK_UART_TxMatlab  UART transmitter for any number of signals of any size.
%  Family: UART. Dialog: 2 parameters.
%
%  0  sample_time
%       Sample time of the block. The period, or [period offset]. -1
%       inherits the period from the driving block. More than two elements
%       is an error; an empty value leaves the host's sample time. Example:
%       0.01
%
%  1  inputs
%       One entry per input port; only the number of entries counts. Each
%       input is dynamically sized and settles to double, single, int8,
%       uint8, int16 or uint16 (uint16 if nothing settles it). Example: [1
%       1]
%
%  Example (the sizes query):
%    ZEVK_UART_TxMatlab([],[],[],0,0.01,[1 1])
%
%  Sample time.
%    0.01 runs the block every 0.01 s; [0.01 0.005] adds an offset of 0.005
%    s; -1 inherits the sample time.
%
%  See also zevk, Contents.

% The deliverable of the same name beside this file answers every call;
% this file only carries the help text.
error('zevk:noDeliverable', 'ZEVK_UART_TxMatlab: the deliverable (MEX file) is missing beside this help file');
