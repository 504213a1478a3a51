// `zevk compile`: what the host does to a model of these blocks when it
// updates the diagram. One host record per instance, sizes first, then data
// types and dimensions settled along the lines to a fixed point, defaults,
// sample times, the checks of every line and port, and terminate. Every
// complaint of a block or of the host becomes a diagnostic tagged with the
// instance it concerns.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "host/host.h"
#include "tools/zevk/diagnostics.h"
#include "tools/zevk/model.h"
#include "tools/zevk/picture.h"

namespace zevk::cli {

struct CompileOptions {
    std::filesystem::path blockDir = host::Deliverable::defaultDirectory();
};

// The compiled model: every instance with its ports (settled data type,
// size, sample time, connections) and the diagnostics. See
// docs/model-format.md for the fields.
nlohmann::json compileModel(const Model& model, const CompileOptions& options = {});

// 0 when the compile found no error (nor a warning, when they count as
// errors), 1 otherwise.
int compileExitStatus(const nlohmann::json& compiled, bool warningsAsErrors = false);

void printCompileReport(std::ostream& out, const nlohmann::json& compiled);

// The same report written a block at a time: the heading from the compiled
// model without its blocks, then each block, then the closing summary.
class ReportWriter {
public:
    ReportWriter(std::ostream& out, const nlohmann::json& summary, size_t blocks);
    void block(const nlohmann::json& block);
    void finish();

private:
    std::ostream& out_;
    const nlohmann::json& c_;
    std::unordered_map<std::string, bool> shown_;  // parameter text: its value is shown beside it
};

// The whole `zevk compile FILE`: the report on out and the diagnostics on
// err, or the JSON or SARIF document on out, whether or not the file is a
// model; the pictures asked for. Returns the exit status: 0 clean, 1 errors
// (or warnings, when they count as errors), 2 not a valid model or a
// picture not written.
int compileCommand(const std::filesystem::path& blockDir, const std::string& file, OutputFormat format,
                   std::ostream& out, std::ostream& err, const PictureFiles& pictures = {},
                   bool warningsAsErrors = false);

}  // namespace zevk::cli
