function soak(mexdir, window)
  % Command-line queries of every block in turn, with valid dialogs so that
  % every call succeeds (Octave's own error path keeps a little per error).
  % After a warm-up window, two more windows of the same length must not
  % differ in resident size by more than a few bytes per call. Ends with
  % "octave: N passed, M failed".
  here = fileparts(mfilename('fullpath'));
  addpath(here);
  addpath(mexdir);
  tally('reset');
  names = block_names();
  params = cellfun(@valid_params, names, 'UniformOutput', false);
  rss = zeros(1, 3);
  for w = 1:3
    for k = 1:window
      b = mod(k, numel(names)) + 1;
      v = feval(names{b}, [], [], [], 0, params{b}{:});
    end
    rss(w) = proc_status_kb('RssAnon');
  end
  perCall = (rss(3) - rss(2)) * 1024 / window;
  printf('anonymous resident size after each window: %d, %d, %d kB; %.1f bytes per call in the last\n', rss, perCall);
  tally(perCall <= 16, sprintf('grows %.1f bytes per call', perCall));
  [passed, failed] = tally();
  printf('octave: %d passed, %d failed\n', passed, failed);
end
