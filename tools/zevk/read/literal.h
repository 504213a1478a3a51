// MATLAB literals typed on the command line or written in test tables,
// turned into host arrays: numbers, matrices, char vectors, logicals,
// cell arrays and numeric class casts such as int8([1 2]).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "host/mxarray.h"

namespace zevk::cli {

struct LiteralError {
    size_t position = 0;  // 0-based offset into the text
    std::string message;
};

// How deep brackets, parentheses and looked-up values may nest in all.
constexpr int kMaxLiteralDepth = 200;

// What a name stands for in an expression, e.g. a model's workspace
// variable: its value, or nullptr for a name it does not know. A value it
// evaluates in turn may nest depthLeft levels deep at most, so that the
// bound holds for the whole chain. It may throw a LiteralError to refuse a
// name it knows; the error is then placed at the name.
using NameLookup = std::function<const mxArray*(std::string_view name, int depthLeft)>;

// Returns nullptr on malformed input and, when error is given, says where
// and why. Arithmetic (+ - * / ^ on scalars, parentheses) on finite
// operands must give a finite result. Names other than the built-in ones
// (NaN, Inf, pi, true, false, the casts) are looked up.
zevk::host::ArrayPtr parseLiteral(std::string_view text, LiteralError* error, const NameLookup& lookup = {},
                                  int maxDepth = kMaxLiteralDepth);

// A name with a meaning of its own in a literal (NaN, Inf, pi, true, false,
// i, j, the class casts), which no variable may take.
bool builtinName(std::string_view name);

}  // namespace zevk::cli
