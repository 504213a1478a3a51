#include "tools/zevk/compile/probe.h"

#include <map>
#include <set>

#include "glue/protocol.h"

namespace zevk::cli {

namespace {

// Sizes tried for a shape: vectors and matrices up to this many rows and columns.
constexpr int32_t kLargest = 8;

bool refuses(const host::CallResult& r) {
    return r.mexError || r.errorStatus || r.printed.find("Error: ") != std::string::npos;
}

// Whether the block, on a fresh sized record of the instance, does not refuse
// the call; the record is terminated after, as the host does.
template <class Call>
bool accepts(const PortProbe& p, Call call) {
    std::vector<host::ArrayPtr> params;
    for (const auto& a : p.params) params.push_back(host::clone(a.get()));
    host::Record r(p.block, std::move(params), p.options);
    const bool ok = !refuses(r.sizesQuery()) && !refuses(call(r));
    r.method(FLAG_TERMINATE);
    return ok;
}

bool acceptsDims(const PortProbe& p, std::vector<int32_t> dims) {
    int32_t width = 1;
    for (int32_t d : dims) width *= d;
    DimsInfo_T info{width, static_cast<int32_t>(dims.size()), dims.data(), nullptr};
    return accepts(p, [&](host::Record& r) { return r.method(p.input ? FLAG_INPUT_DIMS : FLAG_OUTPUT_DIMS, p.port, 0, &info); });
}

std::string range(const std::set<int32_t>& s) {
    if (s.size() == static_cast<size_t>(kLargest)) return "N";
    std::string out;
    for (int32_t v : s) out += (out.empty() ? "" : " or ") + std::to_string(v);
    return out;
}

}  // namespace

std::vector<int> acceptedTypes(const PortProbe& p, const std::vector<int>& candidates) {
    std::vector<int> accepted;
    for (int id : candidates) {
        if (accepts(p, [&](host::Record& r) { return r.method(p.input ? FLAG_INPUT_TYPE : FLAG_OUTPUT_TYPE, p.port, id); })) {
            accepted.push_back(id);
        }
    }
    return accepted;
}

std::string acceptedShapes(const PortProbe& p) {
    std::set<int32_t> widths;
    std::map<int32_t, std::set<int32_t>> columnsByRows;
    for (int32_t n = 1; n <= kLargest; ++n) {
        if (acceptsDims(p, {n})) widths.insert(n);
    }
    for (int32_t rows = 1; rows <= kLargest; ++rows) {
        for (int32_t cols = 1; cols <= kLargest; ++cols) {
            if (acceptsDims(p, {rows, cols})) columnsByRows[rows].insert(cols);
        }
    }
    std::vector<std::string> parts;
    if (!widths.empty()) {
        parts.push_back(widths.size() == static_cast<size_t>(kLargest) ? "a vector of any width"
                                                                      : "a vector of " + range(widths) + " elements");
    }
    // Matrices: one phrase when every accepted row count takes the same columns.
    std::set<int32_t> rows, columns;
    bool sameColumns = true;
    for (const auto& [r, cs] : columnsByRows) {
        rows.insert(r);
        sameColumns = sameColumns && (columns.empty() || cs == columns);
        columns = cs;
    }
    if (!rows.empty() && sameColumns) {
        const std::string shape = range(rows) + "-by-" + range(columns) + " matrix";
        parts.push_back((shape[0] == 'N' || shape[0] == '8' ? "an " : "a ") + shape);
    } else if (!rows.empty()) {
        std::string list;
        for (const auto& [r, cs] : columnsByRows) {
            for (int32_t c : cs) list += (list.empty() ? "" : ", ") + std::to_string(r) + "x" + std::to_string(c);
        }
        parts.push_back("a matrix of " + list);
    }
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? " or " : "") + parts[i];
    return out;
}

}  // namespace zevk::cli
