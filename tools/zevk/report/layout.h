// Graphviz's dot layout, for the pictures of a compiled model.
#pragma once

#include <string>

namespace zevk::cli {

// False where the tool was built without Graphviz.
bool layoutAvailable();

// Lays out a graph written in DOT and draws it as SVG. Throws
// std::runtime_error with Graphviz's own messages when it fails.
std::string layoutSvg(const std::string& dot);

}  // namespace zevk::cli
