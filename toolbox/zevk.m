%ZEVK  The ZEVK blockset, version 1.0.0: the blocks.
%  Each block is a MEX file that describes a microcontroller peripheral or
%  task to the block-diagram host; help BLOCK prints its dialog parameters.
%
% Generic I/O, settling input types
%  ZEVK_TCC_PWM                    - PWM generator on a timer/counter for control.
%  ZEVK_PDEC                       - Position decoder; its -7 inputs also take signed integer types and boolean.
%  ZEVK_MSI                        - MSI peripheral with typed input and output lists.
%  ZEVK_AFEC_QOR7x                 - Analog front-end controller (ADC).
%  ZEVK_OP_AMP                     - Operational amplifier.
%  ZEVK_SECONDARY_CORE             - Data exchange with the secondary core.
%  ZEVK_PWM_QOR7x                  - PWM generator.
%  ZEVK_MCPWM                      - Motor-control PWM generator.
%  ZEVK_ACC_QORx                   - Analog comparator controller.
%
% Generic I/O, fixed types
%  ZEVK_BUS_SPI                    - SPI bus.
%  ZEVK_ADC_HighSpeed_SAR_tvREN    - High-speed SAR ADC, tvREN form.
%  ZEVK_BUS_I2C_MASTER             - I2C bus master.
%  ZEVK_HighSpeed_AnalogComparator - High-speed analog comparator.
%  ZEVK_PGA                        - Programmable gain amplifier.
%  ZEVK_MCU_OVERLOAD               - MCU overload indication.
%  ZEVK_ADC_HighSpeed_SAR          - High-speed SAR ADC.
%  ZEVK_Tasks_State                - State of the model's tasks.
%
% Generic I/O, adaptive inputs
%  ZEVK_PWM_HighSpeed_Override     - Override of the high-speed PWM outputs.
%
% N-dimensional I/O
%  ZEVK_Lcd_Output                 - LCD output: ports of up to nine dimensions.
%  ZEVK_C_function_Call            - Call of a C function: ports of up to nine dimensions.
%
% High-speed PWM
%  ZEVK_PWM_HighSpeed              - High-speed PWM generator with trigger work vectors.
%
% UART
%  ZEVK_UART_Rx                    - UART receiver: a uint8 data output.
%  ZEVK_UART_Tx                    - UART transmitter: a data input of any size.
%  ZEVK_UART_TxMatlab              - UART transmitter for any number of signals of any size.
%
% Peripheral I/O
%  ZEVK_OC_SW                      - Output compare unit.
%  ZEVK_IC                         - Input capture unit.
%  ZEVK_QDEC_QORx                  - Quadrature decoder; also built for the 32-bit host.
%  ZEVK_Digital_Input              - Digital input pin.
%  ZEVK_Digital_Output_Read        - Read-back of a digital output pin.
%  ZEVK_ADC                        - Analog-to-digital converter: outputs of any width.
%  ZEVK_Digital_Output_Write       - Write to a digital output pin.
%  ZEVK_Digital_Output             - Digital output pin.
%
% Asynchronous task
%  ZEVK_Interrupt                  - Interrupt: runs the function-call subsystem it drives as an asynchronous task.
%  ZEVK_IdleTask                   - Idle task: runs the function-call subsystem it drives at a fixed priority, without a timer.
%
% Reset
%  ZEVK_Reset                      - Reset: a sink for any signal, boolean if nothing settles its type.
%
% Configuration only
%  ZEVK_Lcd_Config                 - LCD configuration.
%  ZEVK_Master                     - Master configuration of the target.
%  ZEVK_TIMER_PIL_Profiling        - Timer for processor-in-the-loop profiling.
%  ZEVK_EmptySFunction             - Empty block.
%
%  See also Contents.

% Help only: this file carries the list above and does nothing.
