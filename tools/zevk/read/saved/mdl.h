// The old text form of .mdl files: nested `Name { key value ... }` sections.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tools/zevk/read/saved/read_saved.h"

namespace zevk::cli::saved {

SavedModel readMdl(std::string_view text, const std::string& file, const Limits& limits);

// The text in UTF-8, from the encoding its SavedCharacterEncoding names;
// nothing when it is UTF-8 or ASCII already.
std::optional<std::string> mdlToUtf8(std::string_view text, const std::string& file);

}  // namespace zevk::cli::saved
