#include "host/host.h"

namespace zevk::host {

namespace {

// Length of the well-formed UTF-8 sequence at the start of s, or 0 when it
// does not start with one (overlong forms, surrogates and code points past
// U+10FFFF included).
size_t sequenceLength(std::string_view s) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    size_t length;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (s.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (size_t i = 2; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
    }
    return length;
}

}  // namespace

std::string utf8Text(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        size_t n = sequenceLength(text);
        if (n > 0) {
            out.append(text.substr(0, n));
        } else {
            const auto b = static_cast<unsigned char>(text[0]);
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
            n = 1;
        }
        text.remove_prefix(n);
    }
    return out;
}

}  // namespace zevk::host
