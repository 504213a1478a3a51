// Writes zip archives, for the tests, the benchmark and the fuzzer's seeds
// that build their own packages from parts they write. Not used by zevk.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zevk::cli::saved {

struct ZipOptions {
    bool deflate = true;
    bool dataDescriptor = false;  // sizes and checksum after the data, as streaming writers do
    bool zip64 = false;           // ZIP64 extra fields and end records
};

// An archive of the named parts, in order (a name may repeat).
std::string writeZip(const std::vector<std::pair<std::string, std::string>>& parts, const ZipOptions& options = {});

}  // namespace zevk::cli::saved
