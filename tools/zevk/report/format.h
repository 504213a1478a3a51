// Formatting shared by the tool's text reports.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zevk::cli {

// A JSON value as a report cell: "-" for null, text unquoted.
std::string show(const nlohmann::json& v);

}  // namespace zevk::cli
