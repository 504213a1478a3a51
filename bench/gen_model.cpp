// Writes the inputs of the benchmark to standard output:
//   bench_model mix N           a model of N instances of the benchmark's mix
//   bench_model wide N          two blocks with N ports each, all connected
//   bench_model script N CALLS  a `zevk run` script of a block with N inputs:
//                               its sizes query, then CALLS-1 sample-time calls
// Streamed, so that a model of a million instances needs no memory.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/model_mix.h"

namespace {

void put(const std::string& s) { std::fwrite(s.data(), 1, s.size(), stdout); }

void mix(int instances) {
    std::string blocks, lines;
    put(R"({"name": "bench", "blocks": [)");
    for (int g = 0; g < instances / 5; ++g) {
        blocks.clear();
        zevk::bench::appendGroup(blocks, lines, g);
        lines.clear();
        put(blocks);
    }
    put(R"(], "lines": [)");
    for (int g = 0; g < instances / 5; ++g) {
        lines.clear();
        zevk::bench::appendGroup(blocks, lines, g);
        blocks.clear();
        put(lines);
    }
    put("]}\n");
}

// A list of n copies of one entry, as a MATLAB literal.
std::string repeated(int n, const char* entry) {
    std::string s = "[";
    for (int k = 0; k < n; ++k) {
        if (k) s += ' ';
        s += entry;
    }
    return s + "]";
}

// A converter with n double outputs of width 1 into a capture unit with n
// dynamically typed inputs: every input settles by propagation.
void wide(int n) {
    put(R"({"name": "wide", "blocks": [)");
    put(R"({"name": "src", "block": "ZEVK_ADC", "params": ["1e-3", "[]", ")" + repeated(n, "0") + R"(", "0", ")" +
        repeated(n, "1") + R"("]},)");
    put(R"({"name": "dst", "block": "ZEVK_IC", "params": ["1e-3", ")" + repeated(n, "-1") + R"(", "[]", "0"]}], )");
    put(R"("lines": [)");
    for (int k = 0; k < n; ++k) {
        const std::string p = std::to_string(k);
        put((k ? ",\n" : "") + std::string(R"({"from": "src:)") + p + R"(", "to": "dst:)" + p + R"("})");
    }
    put("]}\n");
}

void script(int n, int calls) {
    put(R"({"block": "ZEVK_IC", "params": ["1e-3", ")" + repeated(n, "0") + R"(", "[]", "0"], "calls": [{"flag": 0})");
    for (int c = 1; c < calls; ++c) put(",\n{\"flag\": 101}");
    put("]}\n");
}

int usage() {
    std::fputs("usage: bench_model mix N | wide N | script N CALLS\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string what = argv[1];
    const int n = std::atoi(argv[2]);
    if (n <= 0) return usage();
    if (what == "mix") {
        mix(n);
    } else if (what == "wide") {
        wide(n);
    } else if (what == "script" && argc == 4 && std::atoi(argv[3]) > 0) {
        script(n, std::atoi(argv[3]));
    } else {
        return usage();
    }
    return 0;
}
