// A saved model as `zevk read` shows it.
#pragma once

#include <iosfwd>

#include <nlohmann/json.hpp>

#include "tools/zevk/read/saved_model.h"

namespace zevk::cli::saved {

// Every block at every level and every line destination, port numbers
// counted from 1 as the platform shows them.
nlohmann::json savedModelJson(const SavedModel& model);
// The systems as a tree, for people.
void printSavedModel(std::ostream& out, const SavedModel& model);

}  // namespace zevk::cli::saved
