// Writes the inputs of the benchmark to standard output:
//   bench_model mix N           a model of N instances of the benchmark's mix
//   bench_model wide N          two blocks with N ports each, all connected
//   bench_model script N CALLS  a `zevk run` script of a block with N inputs:
//                               its sizes query, then CALLS-1 sample-time calls
//   bench_model chain N         N comparators, each feeding the next
//   bench_model names N KIND    N port-less instances with 16-byte names:
//                               KIND ordinary, or colliding (every name has
//                               one value in an unseeded hash of the kind
//                               the reader's tables use)
// Streamed, so that a model of a million instances needs no memory.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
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

void chain(int n) {
    put(R"({"name": "chain", "blocks": [)");
    for (int k = 0; k < n; ++k) {
        put((k ? ",\n" : "") + std::string(R"({"name": "c)") + std::to_string(k) +
            R"(", "block": "ZEVK_ACC_QORx", "params": ["[-7]", "[7]", "[1]", "[1]", "{}", "1e-3", "0"]})");
    }
    put(R"(], "lines": [)");
    for (int k = 1; k < n; ++k) {
        put((k > 1 ? ",\n" : "") + std::string(R"({"from": "c)") + std::to_string(k - 1) + R"(:0", "to": "c)" +
            std::to_string(k) + R"(:0"})");
    }
    put("]}\n");
}

// A name mixed in eight bytes at a time, with no seed, ends in a value that
// only the last mix sets: h = (h1 ^ w2) * K ... So every name whose second
// word equals the state after its first has one hash. First words are
// counted in printable ASCII until enough of their states are printable too.
std::uint64_t unseededState(std::uint64_t word) {
    std::uint64_t h = 0x9E3779B97F4A7C15u ^ 16;
    h = (h ^ word) * 0xFF51AFD7ED558CCDu;
    return h ^ (h >> 32);
}

bool printable(std::uint64_t word) {
    for (int b = 0; b < 8; ++b, word >>= 8) {
        const unsigned c = word & 0xFF;
        // Not a character an instance name may not hold, nor one JSON escapes.
        if (c < 0x20 || c > 0x7E || c == '"' || c == '\\' || c == '/' || c == ':') return false;
    }
    return true;
}

std::string name16(int k, bool colliding) {
    static std::uint64_t counter = 0;
    if (!colliding) {
        const std::string digits = std::to_string(k);
        return "ordinary" + std::string(8 - std::min<size_t>(8, digits.size()), '0') + digits;
    }
    for (;;) {
        char first[8];
        std::uint64_t c = counter++;
        for (char& ch : first) ch = static_cast<char>(0x30 + c % 75), c /= 75;  // '0' to 'z'
        std::uint64_t word;
        std::memcpy(&word, first, 8);
        if (!printable(word)) continue;
        const std::uint64_t state = unseededState(word);
        if (!printable(state)) continue;
        char name[16];
        std::memcpy(name, first, 8);
        std::memcpy(name + 8, &state, 8);
        return std::string(name, 16);
    }
}

void names(int n, bool colliding) {
    put(R"({"name": "names", "blocks": [)");
    for (int k = 0; k < n; ++k) {
        put((k ? ",\n" : "") + std::string(R"({"name": ")") + name16(k, colliding) + R"(", "block": "ZEVK_Lcd_Config"})");
    }
    put(R"(], "lines": []})" "\n");
}

int usage() {
    std::fputs("usage: bench_model mix N | wide N | script N CALLS | chain N | names N ordinary|colliding\n", stderr);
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
    } else if (what == "chain") {
        chain(n);
    } else if (what == "names" && argc == 4 && (argv[3] == std::string("ordinary") || argv[3] == std::string("colliding"))) {
        names(n, argv[3] == std::string("colliding"));
    } else {
        return usage();
    }
    return 0;
}
