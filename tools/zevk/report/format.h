// Formatting shared by the tool's text reports.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zevk::cli {

// A JSON value as a report cell: "-" for null, text unquoted.
std::string show(const nlohmann::json& v);
// Appends text to one line of a report: a newline in a block's name shows
// as \n, so that each line stays one row.
void appendOneLine(std::string& out, std::string_view text);

}  // namespace zevk::cli
