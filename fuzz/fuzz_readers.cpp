// libFuzzer target of the zevk tool's readers, the code that turns untrusted
// text into a model or a host session: the model reader (with the positions
// of its problems), the MATLAB-literal parser and the `zevk run` script
// reader with the echo of what it read; models also through the lean JSON
// reader against nlohmann's. The first byte picks the reader, the rest is its
// text. Any crash, sanitizer report, leak or escaped exception is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/zevk/read/lean_json.h"
#include "tools/zevk/read/literal.h"
#include "tools/zevk/read/model.h"
#include "tools/zevk/read/script.h"

using namespace zevk::cli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
        case 0:
            // The lean reader of models must refuse whatever nlohmann
            // refuses: the model reader trusts what it takes.
            if (LeanJson lean; lean.parse(text, {"blocks", "lines"})) {
                try {
                    (void)nlohmann::json::parse(text);
                } catch (const nlohmann::json::exception&) {
                    __builtin_trap();
                }
            }
            try {
                const Model model = parseModel(text, "fuzz.json");
                for (const auto& b : model.blocks) {
                    for (int m = 0; m < ModelBlock::Members; ++m) {
                        (void)model.source.position(b.at(static_cast<ModelBlock::Member>(m)).offset);
                    }
                }
                for (const auto& l : model.lines) (void)model.source.position(l.offset);
            } catch (const ModelError& e) {
                (void)e.what();
            }
            break;
        case 1: {
            LiteralError error;
            (void)parseLiteral(text, &error);
            break;
        }
        default:
            try {
                (void)parseScript(text, "fuzz.json").dump();
            } catch (const ScriptError&) {
            }
            break;
    }
    return 0;
}
