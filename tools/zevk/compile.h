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
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/host.h"
#include "tools/zevk/compile/saved_input.h"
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

// The same report written a block at a time: the heading from the compiled
// model without its blocks, then each block, then the closing summary.
class ReportWriter {
public:
    ReportWriter(std::ostream& out, const nlohmann::json& summary, size_t blocks);
    ~ReportWriter();
    ReportWriter(const ReportWriter&) = delete;
    ReportWriter& operator=(const ReportWriter&) = delete;
    // A block of the compiled model's JSON.
    void block(const nlohmann::json& block);
    // The same from typed parts: a block that failed, or its heading and
    // then its ports, inputs first.
    void notCompiled(const std::string& name, const std::string& block);
    void heading(const ReportBlock& block);
    void port(const ReportPort& port, size_t to, std::string_view sampleTime, const std::vector<std::string>& runs);
    // Whether the report shows a parameter's value beside its text.
    bool valueShown(const std::string& written);
    void finish();

private:
    std::ostream& out_;
    const nlohmann::json& c_;
    std::unordered_map<std::string, bool> shown_;
    int firstPort_ = 0;  // the number people read for port 0
    // Rows are gathered and written a chunk at a time: a stream write per
    // row costs more than the row itself.
    static constexpr size_t kChunk = 1 << 16;
    std::string text_;
    void written();
    void flush();
};

// The whole `zevk compile FILE`: the report on out and the diagnostics on
// err, or the JSON or SARIF document on out, whether or not the file is a
// model; the pictures asked for. Returns the exit status: 0 clean, 1 errors
// (or warnings, when they count as errors), 2 not a valid model or a
// picture not written. A saved model is read with `saved`.
int compileCommand(const std::filesystem::path& blockDir, const std::string& file, OutputFormat format,
                   std::ostream& out, std::ostream& err, const PictureFiles& pictures = {},
                   bool warningsAsErrors = false, const SavedInputs& saved = {});

}  // namespace zevk::cli
