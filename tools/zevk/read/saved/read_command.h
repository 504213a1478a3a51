// `zevk read MODEL`: what the tool sees in a model file before compiling it.
#pragma once

#include <iosfwd>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/zevk/read/saved_model.h"

namespace zevk::cli::saved {

// The model as `zevk read --json` prints it: every block at every level and
// every line destination, port numbers counted from 1.
nlohmann::json savedModelJson(const SavedModel& model);
// The systems as a tree, for people.
void printSavedModel(std::ostream& out, const SavedModel& model);

// Reads `file` (a saved model or a JSON model) and prints it; returns the
// exit status: 0, or 2 with a message on `err` when it cannot be read.
int readCommand(const std::string& file, bool asJson, std::ostream& out, std::ostream& err);

}  // namespace zevk::cli::saved
