#include "tools/zevk/read/suggest.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "host/host.h"

namespace zevk::cli {

namespace fs = std::filesystem;

namespace {

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Levenshtein distance with adjacent transpositions counted once, ignoring case.
size_t distance(const std::string& a, const std::string& b) {
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1])) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

std::vector<std::string> blockNames(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() == host::Deliverable::suffix()) names.push_back(it->path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::string closestName(const std::string& name, const std::vector<std::string>& candidates) {
    // A third of the name may be wrong, at least two characters of a short one.
    const size_t limit = std::max<size_t>(2, name.size() / 3);
    std::string best;
    size_t bestDistance = limit + 1;
    for (const auto& c : candidates) {
        const size_t dist = distance(name, c);
        if (dist < bestDistance) {
            best = c;
            bestDistance = dist;
        }
    }
    return best;
}

std::string didYouMean(std::string_view name, const std::vector<std::string>& candidates) {
    const std::string guess = closestName(std::string(name), candidates);
    return guess.empty() ? "" : "; did you mean \"" + guess + "\"?";
}

std::optional<std::string> blocksFolderProblem(const fs::path& dir) {
    std::error_code ec;
    const fs::file_status st = fs::status(dir, ec);
    if (st.type() == fs::file_type::not_found) {
        return "the blocks folder " + dir.string() + " does not exist (give the folder of the deliverables with --blocks DIR)";
    }
    if (st.type() != fs::file_type::directory) return "the blocks folder " + dir.string() + " is not a folder";
    return std::nullopt;
}

std::string blockLoadError(const fs::path& dir, const std::string& block, const std::string& loaderError) {
    std::error_code ec;
    if (fs::exists(dir / (block + host::Deliverable::suffix()), ec)) return loaderError;
    if (auto problem = blocksFolderProblem(dir)) return *problem;
    return "no block " + block + " in " + dir.string() + " (no file " + block + host::Deliverable::suffix() + ")" +
           didYouMean(block, blockNames(dir));
}

}  // namespace zevk::cli
