%ZEVK_HighSpeed_AnalogComparator  High-speed analog comparator.
%  Family: Generic I/O, fixed types. Dialog: 7 parameters.
%
%  0  input_types
%       Type code of each listed input port; one port per entry. 0 to 8 a
%       built-in type; 100+k the bus type named by bus_names entry k+1; any
%       other code (-1 and -7 included) leaves the type to the host.
%       Example: [3]
%
%  1  output_types
%       Type code of each listed output port; one port per entry. 0 to 8 a
%       built-in type; 100+k the bus type named by bus_names entry k+1; any
%       other code (-1 and -7 included) leaves the type to the host.
%       Example: 5
%
%  2  input_widths
%       Width of each listed input port, one entry per input type code.
%       Negative: dynamically sized; 0: width 1; otherwise the width.
%       Example: 1
%
%  3  output_widths
%       Width of each listed output port, one entry per output type code.
%       Negative: dynamically sized; 0: width 1; otherwise the width.
%       Example: 1
%
%  4  bus_names
%       Names of the bus types that the codes 100 and up select. A cell
%       array of bus object names: code 100 selects the first, 101 the
%       second, and so on. {} when no port is a bus. Example: {}
%
%  5  sample_time
%       Sample time of the block. The period, or [period offset]. -1
%       inherits the period from the driving block. More than two elements
%       is an error; an empty value leaves the host's sample time. Example:
%       0.01
%
%  6  options
%       Option bits: extra boolean ports. 0 none; 1 adds a boolean input
%       port after the listed inputs; 2 adds a boolean output port after the
%       listed outputs; 3 both. Other bits are ignored. Example: 0
%
%  Example (the sizes query):
%    ZEVK_HighSpeed_AnalogComparator([],[],[],0,[3],5,1,1,{},0.01,0)
%
%  Type codes.
%    A type code picks the data type of one port of a typed list. 0 double,
%    1 single, 2 int8, 3 uint8, 4 int16, 5 uint16, 6 int32, 7 uint32, 8
%    boolean: the port has that type. -1 and -7 are the settling codes, for
%    inputs of the blocks that settle input types only: -1 makes an input
%    that takes double or single from the signal driving it (double if
%    nothing settles it); -7 makes an input that takes uint8, uint16 or
%    uint32 (ZEVK_PDEC also int8, int16, int32 and boolean; uint32 if
%    nothing settles it); a proposal outside that set is refused with
%    "Invalid input or output port data type". 100+k makes a bus port of the
%    bus type named by entry k+1 of bus_names. Any other code leaves the
%    port's type to the host, without a message. Codes are truncated toward
%    zero (8.9 is boolean).
%
%  Widths.
%    One width per listed port: a negative entry makes the port dynamically
%    sized, 0 gives width 1, any other entry is the width, truncated toward
%    zero (2.7 is 2).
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
error('zevk:noDeliverable', 'ZEVK_HighSpeed_AnalogComparator: the deliverable (MEX file) is missing beside this help file');
