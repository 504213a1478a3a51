%ZEVK_Digital_Output  Digital output pin.
%  Family: Peripheral I/O. Dialog: 4 parameters.
%
%  0  sample_time
%       Sample time of the block. The period, or [period offset]. -1
%       inherits the period from the driving block. More than two elements
%       is an error; an empty value leaves the host's sample time. Example:
%       0.01
%
%  1  input_types
%       Data type id of each input port; one scalar input per entry. A data
%       type id, stored as given: 0 to 8 built-in, -1 dynamically typed.
%       Example: 8
%
%  2  output_types
%       Data type id of each output port; one output per entry. A data type
%       id, stored as given: 0 to 8 built-in, -1 dynamically typed. Example:
%       []
%
%  3  options
%       Option bits: extra boolean ports. 0 none; 1 adds a boolean input
%       port after the listed inputs; 2 adds a boolean output port after the
%       listed outputs; 3 both. Other bits are ignored. Example: 0
%
%  Example (the sizes query):
%    ZEVK_Digital_Output([],[],[],0,0.01,8,[],0)
%
%  Data type ids.
%    These blocks take each entry as the port's data type id, as given
%    (truncated toward zero): 0 double, 1 single, 2 int8, 3 uint8, 4 int16,
%    5 uint16, 6 int32, 7 uint32, 8 boolean, -1 dynamically typed.
%
%  Option bits.
%    Bit 0 (value 1) adds a boolean input port of width 1 after the listed
%    inputs; bit 1 (value 2) adds a boolean output port of width 1 after the
%    listed outputs; 3 adds both. Other bits are ignored, and the value is
%    truncated toward zero (2.9 adds only the output).
%
%  Sample time.
%    0.01 runs the block every 0.01 s; [0.01 0.005] adds an offset of 0.005
%    s; -1 inherits the sample time.
%
%  See also zevk, Contents.

% The deliverable of the same name beside this file answers every call;
% this file only carries the help text.
error('zevk:noDeliverable', 'ZEVK_Digital_Output: the deliverable (MEX file) is missing beside this help file');
