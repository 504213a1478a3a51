function kb = proc_status_kb(field)
  % A memory figure of this process from /proc/self/status, in kB: 'VmRSS'
  % now, 'VmHWM' the peak so far, 'RssAnon' the part no file backs (what a
  % leak grows, and what the kernel cannot drop under memory pressure).
  text = fileread('/proc/self/status');
  token = regexp(text, [field ':\s*(\d+)\s*kB'], 'tokens', 'once');
  kb = str2double(token{1});
end
