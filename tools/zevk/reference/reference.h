// The block reference: what every block is for and what each of its dialog
// parameters means, written once. `zevk blocks`, `zevk describe`, the help
// files beside the deliverables and docs/blocks.md are all made from it.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace zevk::reference {

struct Parameter {
    std::string_view name;
    std::string_view meaning;
    std::string_view values;   // what the block accepts and what each value does
    std::string_view example;  // a MATLAB literal
};

struct Block {
    std::string_view name;
    std::string_view family;
    std::string_view summary;
    std::vector<Parameter> parameters;
    // The configuration-only blocks take any number of parameters and read none.
    bool anyParameterCount = false;
    // The block's own example values, where they differ from the parameters'.
    std::vector<std::string_view> examples = {};
    // Shared notes that apply, by title (see notes()).
    std::vector<std::string_view> notes = {};

    std::string_view example(size_t i) const { return examples.empty() ? parameters[i].example : examples[i]; }
};

struct Note {
    std::string_view title;
    std::string_view text;
};

// The blocks, in the catalogue's order (that of blocks/blocks.txt).
const std::vector<Block>& blocks();
const Block* find(std::string_view name);
const std::vector<Note>& notes();
// The one block that also ships for the 32-bit host.
inline constexpr std::string_view kBlock32 = "ZEVK_QDEC_QORx";
std::string_view version();

// The example values as shell words: 'BLOCK' '[-7]' 5 ...
std::string shellWord(std::string_view text);
std::string exampleCommand(const Block& block);
// BLOCK([],[],[],0,P0,P1,...): the sizes query from the host's command line.
std::string exampleCall(const Block& block);

// Why a parameter count does not fit the block, naming the parameters that
// are missing or extra; nothing when it fits.
std::optional<std::string> countProblem(const Block& block, size_t given);

// `zevk blocks`: every deliverable, the 32-bit decoder marked.
nlohmann::json deliverablesJson();
void printBlocks(std::ostream& out);
// `zevk describe BLOCK`: the parameters with their meanings and an example.
nlohmann::json blockJson(const Block& block);
void printBlock(std::ostream& out, const Block& block);
// `zevk describe BLOCK PARAM...`: each value beside its parameter's name.
void printValues(std::ostream& out, const Block& block, const std::vector<std::string>& values);

// Generated files: the help files that go beside the deliverables (path is
// the file's name), and docs/blocks.md (path relative to the source tree).
struct File {
    std::string path;
    std::string text;
};
std::vector<File> helpFiles();
File markdownFile();

}  // namespace zevk::reference
