// The text report of a compiled model.
#include <cctype>
#include <iomanip>
#include <sstream>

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

// "(50e-6, [Ts 0] = [5e-05 0])": each parameter as written, and the value
// it took where it is more than a literal: it uses variables or arithmetic.
std::string paramsText(const json& b) {
    std::string s = "(";
    for (size_t k = 0; k < b["params"].size(); ++k) {
        const std::string written = b["params"][k].get<std::string>();
        s += (k ? ", " : "") + written;
        bool arithmetic = written.find_first_of("*/^") != std::string::npos;
        for (size_t i = 0; i < written.size(); ++i) {
            arithmetic = arithmetic || (written[i] == '(' && (i == 0 || !std::isalnum(static_cast<unsigned char>(written[i - 1]))));
        }
        if (arithmetic || !parseLiteral(written, nullptr)) {
            s += " = " + b["values"][k].get<std::string>();
        }
    }
    return s + ")";
}

}  // namespace

void printCompileReport(std::ostream& out, const json& c) {
    out << "Model " << c["model"].get<std::string>() << " (" << c["file"].get<std::string>() << "): "
        << c["blocks"].size() << " blocks, " << c["lines"].get<size_t>() << " connections\n";
    for (const auto& b : c["blocks"]) {
        out << "\n" << b["name"].get<std::string>() << "  " << b["block"].get<std::string>();
        if (!b["compiled"].get<bool>()) {
            out << "  (not compiled)\n";
            continue;
        }
        out << "  " << paramsText(b);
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
                std::ostringstream row;
                row << "  " << (input ? "in  " : "out ") << std::left << std::setw(3) << p["port"].get<int>() << " "
                    << std::setw(10) << type << " " << std::setw(6) << size << " " << std::setw(14)
                    << p["sampleTime"].get<std::string>() << std::right;
                if (input) row << " <- " << show(p["from"]);
                if (!input && p["typeId"] == SS_FCN_CALL && b.contains("runs")) {
                    row << " runs";
                    for (size_t k = 0; k < b["runs"].size(); ++k) row << (k ? ", " : " ") << b["runs"][k].get<std::string>();
                }
                if (!input && !p["to"].empty()) {
                    row << " ->";
                    for (size_t k = 0; k < p["to"].size(); ++k) row << (k ? ", " : " ") << p["to"][k].get<std::string>();
                }
                std::string text = row.str();
                text.erase(text.find_last_not_of(' ') + 1);
                out << text << "\n";
            }
        }
    }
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

}  // namespace zevk::cli
