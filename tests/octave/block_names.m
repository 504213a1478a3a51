function names = block_names()
  % The 64-bit deliverables, from the one list blocks/blocks.txt; the suite
  % fails when any is missing.
  list = fullfile(fileparts(mfilename('fullpath')), '..', '..', 'blocks', 'blocks.txt');
  text = fileread(list);
  names = strsplit(strtrim(text), {"\n", "\r\n"});
  names = names(~cellfun(@isempty, names));
end
