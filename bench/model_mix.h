// The generated models the benchmarks compile: groups of five instances (a
// converter feeding PWM and reset, a receiver feeding a display) in which
// every kind of settling the compile does happens: propagation, defaults
// and dimension methods. Groups share no line.
#pragma once

#include <string>

namespace zevk::bench {

inline void appendGroup(std::string& blocks, std::string& lines, int g) {
    const std::string n = std::to_string(g);
    if (g) {
        blocks += ",\n";
        lines += ",\n";
    }
    blocks += R"({"name": "adc)" + n + R"(", "block": "ZEVK_ADC", "params": ["1e-3", "[]", "[5]", "0", "[3]"]},)"
              R"({"name": "pwm)" + n + R"(", "block": "ZEVK_TCC_PWM", "params": ["[-7]", "[]", "[3]", "[]", "{}", "1e-3", "0"]},)"
              R"({"name": "rst)" + n + R"(", "block": "ZEVK_Reset", "params": ["-1"]},)"
              R"({"name": "rx)" + n + R"(", "block": "ZEVK_UART_Rx", "params": ["1e-3", "1", "-1", "0"]},)"
              R"({"name": "lcd)" + n + R"(", "block": "ZEVK_Lcd_Output", "params": ["[3 3]", "[]", "[0 0 0 0 0 0 0 0 0 0 -1 0 0 0 0 0 0 0 0 0]", "[]", "{}", "1e-3", "0"]})";
    lines += R"({"from": "adc)" + n + R"(:0", "to": ["pwm)" + n + R"(:0", "rst)" + n + R"(:0"]},)"
             R"({"from": "rx)" + n + R"(:0", "to": "lcd)" + n + R"(:0"},)"
             R"({"from": "rx)" + n + R"(:1", "to": "lcd)" + n + R"(:1"})";
}

// A model of `instances` instances (rounded down to whole groups).
inline std::string generateModel(int instances) {
    std::string blocks, lines;
    for (int g = 0; g < instances / 5; ++g) appendGroup(blocks, lines, g);
    return R"({"name": "bench", "blocks": [)" + blocks + R"(], "lines": [)" + lines + "]}";
}

}  // namespace zevk::bench
