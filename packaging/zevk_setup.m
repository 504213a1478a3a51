% ZEVK_SETUP  Adds the ZEVK blockset's toolbox folder to the path.
%   Run it once per session: run('PREFIX/share/zevk/zevk_setup.m'). Then
%   help zevk lists the blocks and help BLOCK describes one.
addpath(fullfile(fileparts(mfilename('fullpath')), 'toolbox'));
