// The entries of a zip archive held in memory: its central directory, with
// stored and deflated entries, data descriptors and ZIP64. Every inflation
// draws on one budget, so that a small archive cannot unpack without bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zevk::cli::saved {

class ZipArchive {
public:
    // Reads the directory of `bytes`, which must outlive the archive;
    // throws ReadError naming `file`.
    ZipArchive(std::string_view bytes, std::string file, size_t maxInflated);

    bool contains(const std::string& name) const { return entries_.count(name) != 0; }
    // The entry's content; throws ReadError when it is absent, corrupt or
    // over the budget.
    std::string read(const std::string& name);

private:
    struct Entry {
        uint16_t method = 0;
        uint16_t flags = 0;
        uint32_t crc = 0;
        uint64_t compressedSize = 0;
        uint64_t size = 0;
        uint64_t localOffset = 0;
    };
    [[noreturn]] void fail(const std::string& what) const;
    std::string_view bytes_;
    std::string file_;
    size_t limit_, budget_;
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace zevk::cli::saved
