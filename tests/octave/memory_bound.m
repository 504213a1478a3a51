function memory_bound(mexdir)
  % The command-line query of one block of each family with a 2e7-element
  % int8 list in each dialog position in turn: every call returns, and the
  % process never holds more than the arguments and a fixed budget. Ends
  % with "octave: N passed, M failed".
  here = fileparts(mfilename('fullpath'));
  addpath(here);
  addpath(mexdir);
  tally('reset');
  families = {'ZEVK_TCC_PWM', 'ZEVK_BUS_SPI', 'ZEVK_Lcd_Output', 'ZEVK_PWM_HighSpeed', 'ZEVK_UART_Rx', ...
              'ZEVK_UART_Tx', 'ZEVK_UART_TxMatlab', 'ZEVK_IC', 'ZEVK_ADC', 'ZEVK_Interrupt', ...
              'ZEVK_IdleTask', 'ZEVK_Reset', 'ZEVK_Master'};
  big = ones(1, 2e7, 'int8');  % made in place: no double-precision copy on the way
  base = proc_status_kb('VmRSS');
  for f = 1:numel(families)
    name = families{f};
    valid = valid_params(name);
    for p = 1:numel(valid)
      params = valid;
      params{p} = big;
      [v, err] = sizes_call(name, params);
      tally(isempty(err) && numel(v) == 40, sprintf('%s with the long list as parameter %d', name, p));
    end
  end
  % What the calls took on top of what the process held before them.
  budgetKb = 256 * 1024;
  grownKb = proc_status_kb('VmHWM') - base;
  printf('peak above the arguments: %.1f MB\n', grownKb / 1024);
  tally(grownKb < budgetKb, sprintf('peak %.1f MB above the arguments', grownKb / 1024));
  [passed, failed] = tally();
  printf('octave: %d passed, %d failed\n', passed, failed);
end
