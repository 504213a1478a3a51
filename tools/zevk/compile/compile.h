// `zevk compile`: what the host does to a model of these blocks when it
// updates the diagram. One host record per instance, sizes first, then data
// types and dimensions settled along the lines to a fixed point, defaults,
// sample times, the checks of every line and port, and terminate. Every
// complaint of a block or of the host becomes a diagnostic tagged with the
// instance it concerns.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/host.h"
#include "tools/zevk/read/model.h"

namespace zevk::cli {

struct CompileOptions {
    std::filesystem::path blockDir = host::Deliverable::defaultDirectory();
    // Warnings are reported as errors, in every form of the output.
    bool warningsAsErrors = false;
    // What lies past this many errors, in the order the diagnostics are
    // written, is counted but not kept; 0 keeps everything.
    size_t errorLimit = 0;
};

// The compiled model: every instance with its ports (settled data type,
// size, sample time, connections) and the diagnostics. See
// docs/model-format.md for the fields.
nlohmann::json compileModel(const Model& model, const CompileOptions& options = {});

// 0 when the compile found no error (nor a warning, when they count as
// errors), 1 otherwise.
int compileExitStatus(const nlohmann::json& compiled, bool warningsAsErrors = false);

// A block of the report, as the compile settled it.
struct ReportBlock {
    std::string_view name, block;
    const std::vector<std::string>* params = nullptr;  // as written
    std::vector<std::string> values;  // beside each: its value where shown, else empty
    std::string sampleTime;
    const std::string* inheritedFrom = nullptr;
    bool ports = false;  // it has any
};

// A port row of the report.
struct ReportPort {
    bool input = false;
    int port = 0;
    std::string type = "-";
    bool typeSettled = false;
    std::string size = "-";
    bool sizeSettled = false;
    bool calls = false;  // a function-call output
    std::string from = "-";        // inputs: the output driving it
    std::vector<std::string> to;   // outputs: the inputs it drives; port() writes the first `to`
};

// What takes the report's rows as the compile hands them out a block at a
// time (report/compile_report.h writes them as text).
class ReportRows {
public:
    // A block that failed, or its heading and then its ports, inputs first.
    virtual void notCompiled(const std::string& name, const std::string& block) = 0;
    virtual void heading(const ReportBlock& block) = 0;
    // The port's first `to` endpoints are its lines.
    virtual void port(const ReportPort& port, size_t to, std::string_view sampleTime,
                      const std::vector<std::string>& runs) = 0;
    // Whether the report shows a parameter's value beside its text.
    virtual bool valueShown(const std::string& written) = 0;

protected:
    ~ReportRows() = default;
};

}  // namespace zevk::cli
