// Messages for a block that cannot be found: the folder that is missing, or
// the name that is misspelt with the closest one that exists.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zevk::cli {

// The name among candidates closest to name by edit distance, when it is
// close enough to be a likely misspelling; empty otherwise.
std::string closestName(const std::string& name, const std::vector<std::string>& candidates);
// "; did you mean "X"?" for that name, or nothing: the one wording of a
// suggestion, for every name a user types.
std::string didYouMean(std::string_view name, const std::vector<std::string>& candidates);

// Why the folder of deliverables cannot be used, or nothing when it can.
std::optional<std::string> blocksFolderProblem(const std::filesystem::path& dir);

// What to say when a block does not load: a missing deliverable is named
// with a suggestion; a deliverable that exists but does not load keeps the
// loader's reason.
std::string blockLoadError(const std::filesystem::path& dir, const std::string& block,
                           const std::string& loaderError);

}  // namespace zevk::cli
