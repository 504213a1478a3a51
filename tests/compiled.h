// What the tests of whole compiles ask of a compiled model.
#pragma once

#include <algorithm>
#include <limits>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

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

// A frame Graphviz drew around a cluster of a picture: its hover text, its
// label and the box its outline spans.
struct Frame {
    std::string classes, title, label;
    double left = std::numeric_limits<double>::max(), top = left, right = -left, bottom = -left;
    bool holds(const Frame& o) const {
        return left < o.left && top < o.top && o.right < right && o.bottom < bottom;
    }
};

inline std::vector<Frame> framesOf(const std::string& svg) {
    std::vector<Frame> frames;
    const std::regex cluster(R"re(<g id="[^"]*" class="cluster([^"]*)">\n<title>([^<]*)</title>([\s\S]*?)</g>)re");
    const std::regex text(R"re(<text[^>]*>([^<]*)</text>)re");
    const std::regex outline(R"re((?:d|points)="([^"]*)")re");
    const std::regex coordinate(R"re((-?[0-9.]+),(-?[0-9.]+))re");
    for (auto g = std::sregex_iterator(svg.begin(), svg.end(), cluster); g != std::sregex_iterator(); ++g) {
        Frame f{(*g)[1], (*g)[2], {}};
        const std::string body = (*g)[3];
        for (auto t = std::sregex_iterator(body.begin(), body.end(), text); t != std::sregex_iterator(); ++t) {
            f.label += (*t)[1];
        }
        std::smatch o;
        if (std::regex_search(body, o, outline)) {
            const std::string points = o[1];
            for (auto c = std::sregex_iterator(points.begin(), points.end(), coordinate); c != std::sregex_iterator();
                 ++c) {
                const double x = std::stod((*c)[1]), y = std::stod((*c)[2]);
                f.left = std::min(f.left, x);
                f.right = std::max(f.right, x);
                f.top = std::min(f.top, y);
                f.bottom = std::max(f.bottom, y);
            }
        }
        frames.push_back(f);
    }
    return frames;
}

}  // namespace zevk::test
