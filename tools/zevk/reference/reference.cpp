#include "tools/zevk/reference/reference.h"

#include <algorithm>
#include <sstream>

namespace zevk::reference {

using nlohmann::json;

namespace {

std::string str(std::string_view s) { return std::string(s); }

// Words of text laid out in lines of at most width characters, each line
// started with prefix.
std::string wrap(std::string_view text, std::string_view prefix, size_t width = 76) {
    std::string out, line;
    std::istringstream words{std::string(text)};
    std::string word;
    while (words >> word) {
        if (!line.empty() && prefix.size() + line.size() + 1 + word.size() > width) {
            out += str(prefix) + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) out += str(prefix) + line + "\n";
    return out;
}

const Note* findNote(std::string_view title) {
    for (const auto& n : notes()) {
        if (n.title == title) return &n;
    }
    return nullptr;
}

std::string countText(const Block& b) {
    if (b.anyParameterCount) return "any number of parameters, none read";
    return std::to_string(b.parameters.size()) + (b.parameters.size() == 1 ? " parameter" : " parameters");
}

// The families in the order they first appear.
std::vector<std::string_view> families() {
    std::vector<std::string_view> out;
    for (const auto& b : blocks()) {
        if (std::find(out.begin(), out.end(), b.family) == out.end()) out.push_back(b.family);
    }
    return out;
}

json parametersJson(const Block& b) {
    json params = json::array();
    for (size_t i = 0; i < b.parameters.size(); ++i) {
        const auto& p = b.parameters[i];
        params.push_back({{"index", i},
                          {"name", p.name},
                          {"meaning", p.meaning},
                          {"values", p.values},
                          {"example", b.example(i)}});
    }
    return params;
}

// The text of a block's help: summary line, parameters, example, notes.
// Each line starts with prefix.
std::string helpText(const Block& b, std::string_view prefix) {
    std::string out = str(prefix) + str(b.name) + "  " + str(b.summary) + "\n";
    std::string p2 = str(prefix) + "  ";
    out += p2 + "Family: " + str(b.family) + ". Dialog: " + countText(b) + ".\n";
    if (b.anyParameterCount) {
        out += str(prefix) + "\n" +
               wrap("A configuration-only block: it declares no parameters, ports or sample times, and takes any "
                    "dialog parameters without reading them.",
                    p2);
    }
    for (size_t i = 0; i < b.parameters.size(); ++i) {
        const auto& p = b.parameters[i];
        out += str(prefix) + "\n" + p2 + std::to_string(i + 1) + "  " + str(p.name) + "\n";
        out += wrap(str(p.meaning) + " " + str(p.values) + " Example: " + str(b.example(i)), p2 + "     ");
    }
    out += str(prefix) + "\n" + p2 + "Example (the sizes query):\n" + p2 + "  " + exampleCall(b) + "\n";
    for (auto title : b.notes) {
        const Note* n = findNote(title);
        out += str(prefix) + "\n" + p2 + str(n->title) + ".\n" + wrap(n->text, p2 + "  ");
    }
    return out;
}

std::string blockList(std::string_view prefix) {
    std::string out;
    size_t width = 0;
    for (const auto& b : blocks()) width = std::max(width, b.name.size());
    for (auto family : families()) {
        out += str(prefix) + "\n" + str(prefix) + " " + str(family) + "\n";
        for (const auto& b : blocks()) {
            if (b.family != family) continue;
            out += str(prefix) + "  " + str(b.name) + std::string(width - b.name.size() + 1, ' ') + "- " +
                   str(b.summary) + "\n";
        }
    }
    return out;
}

std::string helpFile(const Block& b) {
    std::string out = helpText(b, "%");
    out += "%\n%  See also zevk, Contents.\n\n";
    out += "% The deliverable of the same name beside this file answers every call;\n";
    out += "% this file only carries the help text.\n";
    out += "error('zevk:noDeliverable', '" + str(b.name) +
           ": the deliverable (MEX file) is missing beside this help file');\n";
    return out;
}

std::string contentsFile() {
    std::string out = "% ZEVK blockset\n% Version " + str(version()) + "\n";
    out += blockList("%");
    out += "%\n%  help BLOCK prints a block's dialog parameters and an example call.\n";
    return out;
}

std::string zevkHelpFile() {
    std::string out = "%ZEVK  The ZEVK blockset, version " + str(version()) + ": the blocks.\n";
    out += "%  Each block is a MEX file that describes a microcontroller peripheral or\n";
    out += "%  task to the block-diagram host; help BLOCK prints its dialog parameters.\n";
    out += blockList("%");
    out += "%\n%  See also Contents.\n\n% Help only: this file carries the list above and does nothing.\n";
    return out;
}

std::string markdownText() {
    std::string out = "# Block reference\n\n";
    out += "ZEVK blockset " + str(version()) +
           ". Generated by `zevk-reference` from the reference table in\n"
           "`tools/zevk/reference/reference_data.cpp` and the blocks' own rows; do not edit by hand.\n\n";
    out += "Every block takes its dialog parameters in the order below, counted from 1 as\n"
           "the dialog and the messages count them. The same text is printed by\n"
           "`help BLOCK` in GNU Octave and by `zevk describe BLOCK`.\n";
    for (auto family : families()) {
        out += "\n## " + str(family) + "\n\n| Block | Summary | Dialog |\n|---|---|---|\n";
        for (const auto& b : blocks()) {
            if (b.family == family) {
                out += "| [`" + str(b.name) + "`](#" + str(b.name) + ") | " + str(b.summary) + " | " + countText(b) +
                       " |\n";
            }
        }
    }
    out += "\nThe quadrature decoder `" + str(kBlock32) + "` is also built for the 32-bit host.\n";
    out += "\n## Notes shared by several blocks\n";
    for (const auto& n : notes()) out += "\n### " + str(n.title) + "\n\n" + wrap(n.text, "", 78);
    out += "\n## Blocks\n";
    for (const auto& b : blocks()) {
        out += "\n### " + str(b.name) + "\n\n" + str(b.summary) + " " + str(b.family) + "; " + countText(b) + ".\n";
        if (!b.parameters.empty()) {
            out += "\n| # | Parameter | Meaning | Values | Example |\n|---|---|---|---|---|\n";
            for (size_t i = 0; i < b.parameters.size(); ++i) {
                const auto& p = b.parameters[i];
                out += "| " + std::to_string(i + 1) + " | `" + str(p.name) + "` | " + str(p.meaning) + " | " +
                       str(p.values) + " | `" + str(b.example(i)) + "` |\n";
            }
        }
        out += "\n```\n" + exampleCall(b) + "\n" + exampleCommand(b) + "\n```\n";
    }
    return out;
}

}  // namespace

const Block* find(std::string_view name) {
    for (const auto& b : blocks()) {
        if (b.name == name) return &b;
    }
    return nullptr;
}

std::string_view version() { return ZEVK_VERSION; }

std::string shellWord(std::string_view text) {
    bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               c == '.' || c == '-' || c == '+' || c == '_';
    });
    if (plain) return str(text);
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string exampleCommand(const Block& b) {
    std::string out = "zevk describe " + str(b.name);
    for (size_t i = 0; i < b.parameters.size(); ++i) out += " " + shellWord(b.example(i));
    return out;
}

std::string exampleCall(const Block& b) {
    std::string out = str(b.name) + "([],[],[],0";
    for (size_t i = 0; i < b.parameters.size(); ++i) out += "," + str(b.example(i));
    return out + ")";
}

std::optional<std::string> countProblem(const Block& b, size_t given) {
    size_t expected = b.parameters.size();
    if (b.anyParameterCount || given == expected) return std::nullopt;
    std::string out = str(b.name) + " takes " + std::to_string(expected) + (expected == 1 ? " parameter" : " parameters") +
                      ", given " + std::to_string(given);
    if (given < expected) {
        out += "; missing:";
        for (size_t i = given; i < expected; ++i) out += (i > given ? ", " : " ") + str(b.parameters[i].name);
    } else {
        out += "; " + std::to_string(given - expected) + " extra after " +
               (expected ? str(b.parameters.back().name) : std::string("none"));
    }
    return out;
}

json blockJson(const Block& b) {
    json j = {{"name", b.name},
              {"family", b.family},
              {"summary", b.summary},
              {"parameterCount", b.anyParameterCount ? json(nullptr) : json(b.parameters.size())},
              {"parameters", parametersJson(b)},
              {"exampleCall", exampleCall(b)},
              {"exampleCommand", exampleCommand(b)}};
    return j;
}

json deliverablesJson() {
    json list = json::array();
    for (const auto& b : blocks()) {
        json j = blockJson(b);
        j["build"] = "64-bit";
        list.push_back(j);
        if (b.name == kBlock32) {
            j["build"] = "32-bit";
            list.push_back(j);
        }
    }
    return {{"version", version()}, {"deliverables", list}};
}

void printBlocks(std::ostream& out) {
    size_t width = 0, familyWidth = 0;
    for (const auto& b : blocks()) {
        width = std::max(width, b.name.size() + 9);
        familyWidth = std::max(familyWidth, b.family.size());
    }
    auto row = [&](std::string name, const Block& b, std::string_view summary) {
        out << name << std::string(width - name.size() + 2, ' ') << b.family
            << std::string(familyWidth - b.family.size() + 2, ' ') << summary << "\n";
    };
    for (const auto& b : blocks()) {
        row(str(b.name), b, b.summary);
        // Not a name to give `describe`: the row above is the same block.
        if (b.name == kBlock32) row(str(b.name) + " (32-bit)", b, "The same block, built for the 32-bit host.");
    }
}

void printBlock(std::ostream& out, const Block& b) { out << helpText(b, "") << "\n" << exampleCommand(b) << "\n"; }

void printValues(std::ostream& out, const Block& b, const std::vector<std::string>& values) {
    size_t width = 0;
    for (const auto& p : b.parameters) width = std::max(width, p.name.size());
    out << b.name << " dialog\n";
    for (size_t i = 0; i < values.size() && i < b.parameters.size(); ++i) {
        const auto& name = b.parameters[i].name;
        out << "  " << i + 1 << " " << name << std::string(width - name.size(), ' ') << " = " << values[i] << "\n";
    }
}

std::vector<File> helpFiles() {
    std::vector<File> files;
    for (const auto& b : blocks()) files.push_back({str(b.name) + ".m", helpFile(b)});
    files.push_back({"Contents.m", contentsFile()});
    files.push_back({"zevk.m", zevkHelpFile()});
    return files;
}

File markdownFile() { return {"docs/blocks.md", markdownText()}; }

}  // namespace zevk::reference
