// Replays fuzz inputs against the quadrature decoder, for the 32-bit build
// that libFuzzer cannot run: every input, whatever block it was made for,
// runs as a session of ZEVK_QDEC_QORx with the fuzzer's checks after each
// call. A failed check aborts; a clean run prints how many inputs it took.
//
//   fuzz_replay_qdec MEX_DIR INPUT_FILE_OR_DIR...
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/session.h"

using namespace zevk;

namespace {

std::vector<uint8_t> readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s MEX_DIR INPUT_FILE_OR_DIR...\n", argv[0]);
        return 2;
    }
    std::string error;
    auto decoder = host::Deliverable::load(argv[1], "ZEVK_QDEC_QORx", &error);
    if (!decoder) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    std::vector<std::filesystem::path> inputs;
    for (int i = 2; i < argc; ++i) {
        const std::filesystem::path path = argv[i];
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::directory_iterator(path)) {
                if (entry.is_regular_file()) inputs.push_back(entry.path());
            }
        } else {
            inputs.push_back(path);
        }
    }
    for (const auto& file : inputs) {
        const std::vector<uint8_t> bytes = readFile(file);
        fuzz::Session s = fuzz::decode(bytes.data(), bytes.size());
        fuzz::runSession(*decoder, s);
    }
    std::printf("%zu inputs replayed against %s\n", inputs.size(), decoder->path().string().c_str());
    return 0;
}
