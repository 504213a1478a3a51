// libFuzzer target: every deliverable driven through the host of our own, as
// a model compile, a script or a command-line caller could drive it. Beside
// what AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer catch,
// each call is checked against the host's accounting and the lifetimes the
// host relies on.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/session.h"
#include "host/host.h"

using namespace zevk;
using namespace zevk::fuzz;
using host::Deliverable;

namespace {

std::vector<std::unique_ptr<Deliverable>>& loaded() {
    static std::vector<std::unique_ptr<Deliverable>> blocks;
    return blocks;
}

std::filesystem::path mexDirectory() {
    if (const char* dir = std::getenv("ZEVK_MEX_DIR")) return dir;
#ifdef ZEVK_FUZZ_MEX_DIR
    return ZEVK_FUZZ_MEX_DIR;
#else
    return Deliverable::defaultDirectory();
#endif
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every deliverable is loaded before fuzzing starts, so that the coverage
    // counters of all of them are known from the first input on.
    const std::filesystem::path dir = mexDirectory();
    std::set<std::string> known;
    for (std::string_view name : kBlocks) {
        std::string error;
        auto d = Deliverable::load(dir, std::string(name), &error);
        if (!d) {
            std::fprintf(stderr, "zevk-fuzz: %s\n", error.c_str());
            std::exit(2);
        }
        known.insert(std::string(name));
        loaded().push_back(std::move(d));
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != Deliverable::suffix()) continue;
        if (!known.count(entry.path().stem().string())) {
            std::fprintf(stderr, "zevk-fuzz: %s is not in the fuzzer's block list\n", entry.path().c_str());
            std::exit(2);
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Session s = decode(data, size);
    runSession(*loaded()[s.block], s);
    return 0;
}
