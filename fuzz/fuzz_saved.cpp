// libFuzzer target of the readers of saved models. The first byte picks
// what the rest is: a whole file (.slx, either .mdl form, anything), the
// block diagram part of a package, or its top system part; parts are
// packed into a stored zip here, so that the fuzzer reaches the XML without
// having to forge checksums. Any crash, sanitizer report, leak or escaped
// exception other than ReadError is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/zevk/read/saved/read_saved.h"
#include "tools/zevk/read/saved/zip_writer.h"

using namespace zevk::cli::saved;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string file;
    switch (data[0] % 3) {
        case 0:
            file = text;
            break;
        case 1:
            file = writeZip({{"simulink/blockdiagram.xml", text}}, {false, false, false});
            break;
        default:
            file = writeZip({{"simulink/blockdiagram.xml",
                              "<ModelInformation><Model><System Ref=\"system_root\"/></Model></ModelInformation>"},
                             {"simulink/systems/system_root.xml", text},
                             {"simulink/systems/system_1.xml", "<System><Block BlockType=\"Gain\" Name=\"g\"/></System>"}},
                            {false, false, false});
            break;
    }
    Limits limits;
    limits.maxInflated = size_t{64} << 20;
    try {
        const SavedModel model = parseSavedModel(file, "fuzz.slx", limits);
        size_t length = 0;
        for (const System& s : model.systems) {
            for (const Block& b : s.blocks) length += pathName(b.name).size();
            for (const Line& l : s.lines) {
                for (const Endpoint& e : l.destinations) {
                    if (e.block && *e.block >= s.blocks.size()) __builtin_trap();
                }
            }
        }
        (void)length;
    } catch (const ReadError& e) {
        (void)e.what();
    }
    return 0;
}
