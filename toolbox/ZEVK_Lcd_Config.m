%ZEVK_Lcd_Config  LCD configuration.
%  Family: Configuration only. Dialog: any number of parameters, none read.
%
%  A configuration-only block: it declares no parameters, ports or sample
%  times, and takes any dialog parameters without reading them.
%
%  Example (the sizes query):
%    ZEVK_Lcd_Config([],[],[],0)
%
%  See also zevk, Contents.

% The deliverable of the same name beside this file answers every call;
% this file only carries the help text.
error('zevk:noDeliverable', 'ZEVK_Lcd_Config: the deliverable (MEX file) is missing beside this help file');
