#include "tools/zevk/read/saved/zip.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

#include "tools/zevk/read/saved/read_saved.h"

namespace zevk::cli::saved {

namespace {

constexpr uint32_t kEndOfDirectory = 0x06054b50;
constexpr uint32_t kZip64Locator = 0x07064b50;
constexpr uint32_t kZip64End = 0x06064b50;
constexpr uint32_t kDirectoryEntry = 0x02014b50;
constexpr uint32_t kLocalHeader = 0x04034b50;

// Little-endian fields at an offset the caller has checked.
uint64_t le(std::string_view b, size_t at, int n) {
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<size_t>(i)]);
    return v;
}
uint16_t le16(std::string_view b, size_t at) { return static_cast<uint16_t>(le(b, at, 2)); }
uint32_t le32(std::string_view b, size_t at) { return static_cast<uint32_t>(le(b, at, 4)); }
uint64_t le64(std::string_view b, size_t at) { return le(b, at, 8); }

bool fits(std::string_view b, uint64_t at, uint64_t n) { return at <= b.size() && n <= b.size() - at; }

}  // namespace

void ZipArchive::fail(const std::string& what) const {
    throw ReadError(file_ + ": a corrupt or truncated package: " + what);
}

ZipArchive::ZipArchive(std::string_view bytes, std::string file, size_t maxInflated)
    : bytes_(bytes), file_(std::move(file)), limit_(maxInflated), budget_(maxInflated) {
    // The end record sits in the last 22 bytes plus a comment of up to 64 KiB.
    if (bytes_.size() < 22) fail("no end of central directory");
    size_t end = std::string_view::npos;
    const size_t lowest = bytes_.size() > 22 + 0xFFFF ? bytes_.size() - 22 - 0xFFFF : 0;
    for (size_t at = bytes_.size() - 22 + 1; at-- > lowest;) {
        if (le32(bytes_, at) == kEndOfDirectory) {
            end = at;
            break;
        }
    }
    if (end == std::string_view::npos) fail("no end of central directory");
    uint64_t count = le16(bytes_, end + 10);
    uint64_t dirSize = le32(bytes_, end + 12);
    uint64_t dirOffset = le32(bytes_, end + 16);
    if (end >= 20 && le32(bytes_, end - 20) == kZip64Locator) {
        const uint64_t at = le64(bytes_, end - 20 + 8);
        if (!fits(bytes_, at, 56) || le32(bytes_, static_cast<size_t>(at)) != kZip64End) fail("bad ZIP64 end record");
        count = le64(bytes_, static_cast<size_t>(at) + 32);
        dirSize = le64(bytes_, static_cast<size_t>(at) + 40);
        dirOffset = le64(bytes_, static_cast<size_t>(at) + 48);
    }
    if (!fits(bytes_, dirOffset, dirSize)) fail("the central directory lies outside the file");
    // Each entry takes at least 46 bytes: a count beyond that is a lie.
    if (count > dirSize / 46) fail("more entries than the central directory holds");
    size_t at = static_cast<size_t>(dirOffset);
    const size_t dirEnd = static_cast<size_t>(dirOffset + dirSize);
    for (uint64_t i = 0; i < count; ++i) {
        if (at + 46 > dirEnd || le32(bytes_, at) != kDirectoryEntry) fail("bad central directory entry");
        Entry e;
        e.flags = le16(bytes_, at + 8);
        e.method = le16(bytes_, at + 10);
        e.crc = le32(bytes_, at + 16);
        e.compressedSize = le32(bytes_, at + 20);
        e.size = le32(bytes_, at + 24);
        const size_t nameLength = le16(bytes_, at + 28), extraLength = le16(bytes_, at + 30),
                     commentLength = le16(bytes_, at + 32);
        e.localOffset = le32(bytes_, at + 42);
        const size_t nameAt = at + 46, extraAt = nameAt + nameLength, next = extraAt + extraLength + commentLength;
        if (next > dirEnd) fail("bad central directory entry");
        // ZIP64: the fields saturated in the entry follow in this order.
        for (size_t x = extraAt; x + 4 <= extraAt + extraLength;) {
            const uint16_t id = le16(bytes_, x), length = le16(bytes_, x + 2);
            if (x + 4 + length > extraAt + extraLength) fail("bad extra field");
            if (id == 1) {
                size_t f = x + 4;
                const size_t fEnd = f + length;
                for (uint64_t* field : {&e.size, &e.compressedSize, &e.localOffset}) {
                    if (*field != 0xFFFFFFFFu) continue;
                    if (f + 8 > fEnd) fail("bad ZIP64 extra field");
                    *field = le64(bytes_, f);
                    f += 8;
                }
            }
            x += 4 + length;
        }
        std::string name(bytes_.substr(nameAt, nameLength));
        if (!entries_.emplace(std::move(name), e).second) {
            fail("the entry " + std::string(bytes_.substr(nameAt, nameLength)) + " appears twice");
        }
        at = next;
    }
}

std::string ZipArchive::read(const std::string& name) {
    const auto it = entries_.find(name);
    if (it == entries_.end()) throw ReadError(file_ + ": the package has no part " + name);
    const Entry& e = it->second;
    if (e.flags & 1) fail(name + " is encrypted");
    if (!fits(bytes_, e.localOffset, 30) || le32(bytes_, static_cast<size_t>(e.localOffset)) != kLocalHeader) {
        fail("bad local header of " + name);
    }
    const size_t header = static_cast<size_t>(e.localOffset);
    const uint64_t dataAt = header + 30 + uint64_t{le16(bytes_, header + 26)} + le16(bytes_, header + 28);
    if (!fits(bytes_, dataAt, e.compressedSize)) fail(name + " runs past the end of the file");
    if (e.size > budget_) {
        throw ReadError(file_ + ": the package unpacks to more than the limit of " + std::to_string(limit_ >> 20) +
                        " MiB");
    }
    const std::string_view data = bytes_.substr(static_cast<size_t>(dataAt), static_cast<size_t>(e.compressedSize));
    std::string out;
    if (e.method == 0) {
        if (e.compressedSize != e.size) fail("the sizes of " + name + " disagree");
        out.assign(data);
    } else if (e.method == 8) {
        // The declared size bounds the output: more is corruption, not data.
        out.resize(static_cast<size_t>(e.size));
        z_stream z{};
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) throw ReadError(file_ + ": cannot start inflating");
        size_t inAt = 0, outAt = 0;
        bool good = false;
        for (;;) {
            unsigned char spare = 0;
            const bool room = outAt < out.size();
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + inAt));
            z.avail_in = static_cast<uInt>(std::min<size_t>(data.size() - inAt, std::numeric_limits<uInt>::max()));
            z.next_out = room ? reinterpret_cast<Bytef*>(out.data() + outAt) : &spare;
            z.avail_out = room ? static_cast<uInt>(std::min<size_t>(out.size() - outAt, std::numeric_limits<uInt>::max()))
                               : 1;
            const uInt inBefore = z.avail_in, outBefore = z.avail_out;
            const int status = inflate(&z, Z_NO_FLUSH);
            const size_t consumed = inBefore - z.avail_in, produced = outBefore - z.avail_out;
            inAt += consumed;
            if (!room && produced) break;
            outAt += produced;
            if (status == Z_STREAM_END) {
                good = outAt == out.size();
                break;
            }
            if ((status != Z_OK && status != Z_BUF_ERROR) || (consumed == 0 && produced == 0)) break;
        }
        inflateEnd(&z);
        if (!good) fail(name + " does not inflate to its declared size");
    } else {
        fail(name + " uses compression method " + std::to_string(e.method));
    }
    uLong crc = crc32(0, nullptr, 0);
    for (size_t at = 0; at < out.size();) {
        const size_t n = std::min<size_t>(out.size() - at, std::numeric_limits<uInt>::max());
        crc = crc32(crc, reinterpret_cast<const Bytef*>(out.data() + at), static_cast<uInt>(n));
        at += n;
    }
    if (crc != e.crc) fail("the checksum of " + name + " does not match");
    budget_ -= out.size();
    return out;
}

}  // namespace zevk::cli::saved
