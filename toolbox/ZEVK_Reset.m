%ZEVK_Reset  Reset: a sink for any signal, boolean if nothing settles its type.
%  Family: Reset. Dialog: 1 parameter.
%
%  0  sample_time
%       Sample time of the block. The period, or [period offset]. -1
%       inherits the period from the driving block. More than two elements
%       is an error; an empty value leaves the host's sample time. Example:
%       0.01
%
%  Example (the sizes query):
%    ZEVK_Reset([],[],[],0,0.01)
%
%  Sample time.
%    0.01 runs the block every 0.01 s; [0.01 0.005] adds an offset of 0.005
%    s; -1 inherits the sample time.
%
%  See also zevk, Contents.

% The deliverable of the same name beside this file answers every call;
% this file only carries the help text.
error('zevk:noDeliverable', 'ZEVK_Reset: the deliverable (MEX file) is missing beside this help file');
