#include "tools/zevk/read/saved/zip_writer.h"

#include <zlib.h>

#include <cstdint>
#include <stdexcept>

namespace zevk::cli::saved {

namespace {

void put(std::string& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string deflateRaw(const std::string& data) {
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2");
    }
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (status != Z_STREAM_END) throw std::runtime_error("deflate");
    return out;
}

}  // namespace

std::string writeZip(const std::vector<std::pair<std::string, std::string>>& parts, const ZipOptions& options) {
    std::string out, directory;
    for (const auto& [name, data] : parts) {
        const std::string stored = options.deflate ? deflateRaw(data) : data;
        const uint32_t crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
        const uint16_t method = options.deflate ? 8 : 0;
        const uint16_t flags = options.dataDescriptor ? 8 : 0;
        const uint64_t offset = out.size();
        const uint32_t saturated = 0xFFFFFFFFu;
        std::string extra;
        if (options.zip64) {
            put(extra, 1, 2);
            put(extra, 24, 2);
            put(extra, data.size(), 8);
            put(extra, stored.size(), 8);
            put(extra, offset, 8);
        }
        // The local header.
        put(out, 0x04034b50, 4);
        put(out, options.zip64 ? 45 : 20, 2);
        put(out, flags, 2);
        put(out, method, 2);
        put(out, 0, 4);  // time and date
        put(out, options.dataDescriptor ? 0 : crc, 4);
        put(out, options.dataDescriptor ? 0 : (options.zip64 ? saturated : stored.size()), 4);
        put(out, options.dataDescriptor ? 0 : (options.zip64 ? saturated : data.size()), 4);
        put(out, name.size(), 2);
        put(out, 0, 2);
        out += name;
        out += stored;
        if (options.dataDescriptor) {
            put(out, 0x08074b50, 4);
            put(out, crc, 4);
            put(out, stored.size(), options.zip64 ? 8 : 4);
            put(out, data.size(), options.zip64 ? 8 : 4);
        }
        // Its central directory entry.
        put(directory, 0x02014b50, 4);
        put(directory, 45, 2);
        put(directory, options.zip64 ? 45 : 20, 2);
        put(directory, flags, 2);
        put(directory, method, 2);
        put(directory, 0, 4);
        put(directory, crc, 4);
        put(directory, options.zip64 ? saturated : stored.size(), 4);
        put(directory, options.zip64 ? saturated : data.size(), 4);
        put(directory, name.size(), 2);
        put(directory, extra.size(), 2);
        put(directory, 0, 2);  // comment
        put(directory, 0, 2);  // disk
        put(directory, 0, 2);
        put(directory, 0, 4);
        put(directory, options.zip64 ? saturated : offset, 4);
        directory += name;
        directory += extra;
    }
    const uint64_t directoryOffset = out.size();
    out += directory;
    if (options.zip64) {
        const uint64_t end64 = out.size();
        put(out, 0x06064b50, 4);
        put(out, 44, 8);
        put(out, 45, 2);
        put(out, 45, 2);
        put(out, 0, 4);
        put(out, 0, 4);
        put(out, parts.size(), 8);
        put(out, parts.size(), 8);
        put(out, directory.size(), 8);
        put(out, directoryOffset, 8);
        put(out, 0x07064b50, 4);
        put(out, 0, 4);
        put(out, end64, 8);
        put(out, 1, 4);
    }
    put(out, 0x06054b50, 4);
    put(out, 0, 2);
    put(out, 0, 2);
    put(out, options.zip64 ? 0xFFFF : parts.size(), 2);
    put(out, options.zip64 ? 0xFFFF : parts.size(), 2);
    put(out, options.zip64 ? 0xFFFFFFFFu : directory.size(), 4);
    put(out, options.zip64 ? 0xFFFFFFFFu : directoryOffset, 4);
    put(out, 0, 2);
    return out;
}

}  // namespace zevk::cli::saved
