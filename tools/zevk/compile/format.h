// Names and formatting shared by the tool's text reports.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace zevk::cli {

// A JSON value as a report cell: "-" for null, text unquoted.
std::string show(const nlohmann::json& v);
// The name of a built-in data type id, or null for any other id.
const char* builtinTypeName(int id);

}  // namespace zevk::cli
