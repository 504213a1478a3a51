// What the tests of whole compiles ask of a compiled model.
#pragma once

#include <stdexcept>
#include <string>

#include "tests/support.h"
#include "tools/zevk/compile/compile.h"

namespace zevk::test {

// With the deliverables of this build.
inline json compileWithTestBlocks(const cli::Model& m) {
    cli::CompileOptions o;
    o.blockDir = ZEVK_TEST_MEX_DIR;
    return cli::compileModel(m, o);
}

inline const json& block(const json& c, const std::string& name) {
    for (const auto& b : c["blocks"]) {
        if (b["name"] == name) return b;
    }
    throw std::runtime_error("no instance " + name);
}

// The diagnostics, one a line, for a failure's message.
inline std::string listing(const json& c) {
    std::string s;
    for (const auto& d : c["diagnostics"]) s += d.dump() + "\n";
    return s;
}

}  // namespace zevk::test
