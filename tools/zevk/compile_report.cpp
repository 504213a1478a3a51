// The text report of a compiled model.
#include <cctype>
#include <string>
#include <unordered_map>

#include "tools/zevk/checks.h"
#include "tools/zevk/compile.h"
#include "tools/zevk/format.h"
#include "tools/zevk/literal.h"

namespace zevk::cli {

using nlohmann::json;

namespace {

std::string sizeText(const json& port) {
    if (port["dims"].is_array()) {
        std::string s;
        for (const auto& d : port["dims"]) s += (s.empty() ? "" : "x") + d.dump();
        return s;
    }
    return port["width"].is_null() ? "-" : port["width"].dump();
}

// Whether a parameter as written is more than a literal: it uses variables
// or arithmetic.
bool valueShown(const std::string& written) {
    bool arithmetic = written.find_first_of("*/^") != std::string::npos;
    for (size_t i = 0; i < written.size(); ++i) {
        arithmetic = arithmetic || (written[i] == '(' && (i == 0 || !std::isalnum(static_cast<unsigned char>(written[i - 1]))));
    }
    return arithmetic || !parseLiteral(written, nullptr);
}

// "(50e-6, [Ts 0] = [5e-05 0])": each parameter as written, and the value
// it took where it is more than a literal.
// Models repeat the same texts, so each is judged once.
std::string paramsText(const json& b, std::unordered_map<std::string, bool>& shown) {
    std::string s = "(";
    const json& params = b["params"];
    for (size_t k = 0; k < params.size(); ++k) {
        const std::string& written = params[k].get_ref<const std::string&>();
        if (k) s += ", ";
        s += written;
        auto it = shown.find(written);
        if (it == shown.end()) it = shown.emplace(written, valueShown(written)).first;
        if (it->second) s += " = " + b["values"][k].get<std::string>();
    }
    return s + ")";
}

// Left-aligned in a column of at least `width` characters.
void column(std::string& row, const std::string& text, size_t width) {
    row += text;
    if (text.size() < width) row.append(width - text.size(), ' ');
}

}  // namespace

ReportWriter::ReportWriter(std::ostream& out, const json& summary, size_t blocks) : out_(out), c_(summary) {
    out_ << "Model " << c_["model"].get<std::string>() << " (" << c_["file"].get<std::string>() << "): " << blocks
         << " blocks, " << c_["lines"].get<size_t>() << " connections\n";
}

void ReportWriter::block(const json& b) {
    std::ostream& out = out_;
    out << "\n" << b["name"].get<std::string>() << "  " << b["block"].get<std::string>();
    if (!b["compiled"].get<bool>()) {
        out << "  (not compiled)\n";
        return;
    }
    out << "  " << paramsText(b, shown_);
    out << "  sample time " << b["sampleTime"]["text"].get<std::string>();
    if (b["sampleTime"].contains("inheritedFrom")) {
        out << " (from " << b["sampleTime"]["inheritedFrom"].get<std::string>() << ")";
    }
    out << "\n";
    if (b["inputs"].empty() && b["outputs"].empty()) out << "  no ports\n";
    for (const char* side : {"inputs", "outputs"}) {
        const bool input = side[0] == 'i';
        for (const auto& p : b[side]) {
            std::string type = show(p["type"]);
            if (!p["typeSettled"].get<bool>()) type += "?";
            std::string size = sizeText(p);
            if (!p["sizeSettled"].get<bool>()) size += "?";
            std::string text = input ? "  in  " : "  out ";
            column(text, std::to_string(p["port"].get<int>()), 3);
            text += ' ';
            column(text, type, 10);
            text += ' ';
            column(text, size, 6);
            text += ' ';
            column(text, p["sampleTime"].get_ref<const std::string&>(), 14);
            if (input) text += " <- " + show(p["from"]);
            if (!input && p["typeId"] == SS_FCN_CALL && b.contains("runs")) {
                text += " runs";
                for (size_t k = 0; k < b["runs"].size(); ++k) {
                    text += k ? ", " : " ";
                    text += b["runs"][k].get_ref<const std::string&>();
                }
            }
            if (!input && !p["to"].empty()) {
                text += " ->";
                for (size_t k = 0; k < p["to"].size(); ++k) {
                    text += k ? ", " : " ";
                    text += p["to"][k].get_ref<const std::string&>();
                }
            }
            text.erase(text.find_last_not_of(' ') + 1);
            out << text << "\n";
        }
    }
}

void ReportWriter::finish() {
    std::ostream& out = out_;
    const json& c = c_;
    // The diagnostics go to standard error (printDiagnostics); the summary
    // closes the report.
    out << "\n";
    const int errors = c["errors"].get<int>(), warnings = c["warnings"].get<int>();
    out << c["model"].get<std::string>() << ": ";
    if (errors == 0) {
        out << "compiled clean";
    } else {
        out << errors << (errors == 1 ? " error" : " errors");
    }
    if (warnings) out << ", " << warnings << (warnings == 1 ? " warning" : " warnings");
    if (c.value("fixedStep", json()).is_number()) {
        out << "; fixed step " << rateNumber(c["fixedStep"].get<double>());
    } else if (c.value("baseStep", json()).is_number()) {
        out << "; base step " << rateNumber(c["baseStep"].get<double>());
    }
    out << "\n";
}

void printCompileReport(std::ostream& out, const json& c) {
    ReportWriter report(out, c, c["blocks"].size());
    for (const auto& b : c["blocks"]) report.block(b);
    report.finish();
}

}  // namespace zevk::cli
