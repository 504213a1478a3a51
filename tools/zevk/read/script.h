// Scripted host sessions for `zevk run`: one record, a list of calls.
#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace zevk::cli {

struct ScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Runs the script against the deliverables in blockDir and returns
// {"block": NAME, "steps": [...]}. Throws ScriptError for a script that is
// not valid, and for a block that cannot be loaded.
nlohmann::json runScript(const nlohmann::json& script, const std::filesystem::path& blockDir);

// The same, handing the block name to onStart once the script is found
// valid and each step to onStep as it finishes, keeping none. Returns the
// block name.
using ScriptStart = std::function<void(const std::string& block)>;
using ScriptStep = std::function<void(const nlohmann::json& step)>;
std::string runScript(const nlohmann::json& script, const std::filesystem::path& blockDir, const ScriptStart& onStart,
                      const ScriptStep& onStep);

// A script from its text, // comments allowed; throws ScriptError.
nlohmann::json parseScript(const std::string& text, const std::string& file);
// The script read from a file, or standard input for "-".
nlohmann::json readScript(const std::filesystem::path& file);
}  // namespace zevk::cli
