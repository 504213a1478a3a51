% The motor-control example's variables: zevk compile --vars motor_vars.m
Ts = 1/20e3;      % the control step, 20 kHz
Tslow = 20*Ts;    % commands and the enable pin, 1 kHz
