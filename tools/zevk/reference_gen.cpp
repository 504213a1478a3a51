// zevk-reference DIR: writes the files made from the block reference (the
// help files of toolbox/ and docs/blocks.md) under DIR, the source tree or a
// folder to compare with it.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "tools/zevk/reference.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: zevk-reference DIR\n";
        return 2;
    }
    for (const auto& f : zevk::reference::generatedFiles()) {
        std::filesystem::path path = std::filesystem::path(argv[1]) / f.path;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out << f.text;
        if (!out) {
            std::cerr << "zevk-reference: cannot write " << path.string() << "\n";
            return 1;
        }
    }
    return 0;
}
