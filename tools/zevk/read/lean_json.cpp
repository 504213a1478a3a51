#include "tools/zevk/read/lean_json.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <nlohmann/json.hpp>

#include "tools/zevk/read/input.h"

namespace zevk::cli {

using lean::Area;
using lean::Kind;
using lean::Member;
using lean::Node;
using lean::Span;

namespace {

// A number token's value the way nlohmann's parser takes it: strtod in the
// C locale.
double toDouble(std::string_view token) {
    char small[64];
    std::string large;
    const char* z = small;
    if (token.size() < sizeof small) {
        std::memcpy(small, token.data(), token.size());
        small[token.size()] = '\0';
    } else {
        large.assign(token);
        z = large.c_str();
    }
    return std::strtod(z, nullptr);
}

// Decimal digits as a 64-bit magnitude, or nothing when they exceed it.
std::optional<std::uint64_t> magnitude(std::string_view digits) {
    std::uint64_t v = 0;
    for (const char c : digits) {
        const auto d = static_cast<std::uint64_t>(c - '0');
        if (v > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    return v;
}

constexpr std::uint64_t kMinIntegerMagnitude = std::uint64_t{1} << 63;  // of INT64_MIN

std::uint32_t to32(std::size_t n) { return static_cast<std::uint32_t>(n); }

void appendUtf8(std::string& out, std::uint32_t code) {
    auto byte = [&out](std::uint32_t b) { out.push_back(static_cast<char>(static_cast<unsigned char>(b))); };
    if (code < 0x80) {
        byte(code);
    } else if (code < 0x800) {
        byte(0xC0 | (code >> 6));
        byte(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        byte(0xE0 | (code >> 12));
        byte(0x80 | ((code >> 6) & 0x3F));
        byte(0x80 | (code & 0x3F));
    } else {
        byte(0xF0 | (code >> 18));
        byte(0x80 | ((code >> 12) & 0x3F));
        byte(0x80 | ((code >> 6) & 0x3F));
        byte(0x80 | (code & 0x3F));
    }
}

bool plain(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

// The first byte from i on that a string cannot take as it is: a quote, a
// backslash, a control character or a byte of a multi-byte sequence. Looks
// at eight bytes at a time.
inline const char* skipPlain(const char* p, const char* end) {
    constexpr std::uint64_t ones = 0x0101010101010101u, high = 0x8080808080808080u;
    while (end - p >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        const std::uint64_t quote = w ^ (ones * '"'), slash = w ^ (ones * '\\');
        // A byte's high bit is set where it is special; a borrow can mark
        // bytes above a special one, never below the first.
        const std::uint64_t special =
            (((quote - ones) & ~quote) | ((slash - ones) & ~slash) | (w - ones * 0x20) | w) & high;
        if (special) {
            if constexpr (std::endian::native == std::endian::little) return p + std::countr_zero(special) / 8;
            break;
        }
        p += 8;
    }
    while (plain(static_cast<unsigned char>(*p))) ++p;  // stops at the final zero byte
    return p;
}

// Bytewise order of keys, mostly decided by their first bytes.
bool keyLess(std::string_view a, std::string_view b) {
    if (!a.empty() && !b.empty() && a[0] != b[0]) {
        return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
    }
    return a < b;
}

// Sorts the members [first, first + count) of list by key, keeps of a
// repeated key the member added last (members are added in text order, so
// their numbers grow), and returns how many are left at first.
std::uint32_t sortMembers(const Area& a, std::vector<Member>& list, std::size_t first, std::size_t count) {
    const auto b = list.begin() + static_cast<std::ptrdiff_t>(first);
    const auto e = b + static_cast<std::ptrdiff_t>(count);
    auto less = [&a](const Member& x, const Member& y) {
        const std::string_view kx = a.view(x.key), ky = a.view(y.key);
        return keyLess(kx, ky) || (kx == ky && x.node < y.node);
    };
    if (count > 16) {
        std::sort(b, e, less);
    } else {
        for (auto it = b + (count > 0); it < e; ++it) {
            const Member m = *it;
            auto at = it;
            for (; at != b && less(m, *(at - 1)); --at) *at = *(at - 1);
            *at = m;
        }
    }
    auto out = b;
    for (auto it = b; it != e; ++it) {
        if (it + 1 != e && a.view((it + 1)->key) == a.view(it->key)) continue;
        *out++ = *it;
    }
    return to32(static_cast<std::size_t>(out - b));
}

// Whether the members of list from first on have distinct keys.
bool distinctKeys(const Area& a, const std::vector<Member>& list, std::size_t first) {
    const std::size_t n = list.size() - first;
    if (n <= 8) {
        for (std::size_t i = first; i < list.size(); ++i) {
            for (std::size_t j = i + 1; j < list.size(); ++j) {
                if (a.view(list[i].key) == a.view(list[j].key)) return false;
            }
        }
        return true;
    }
    std::vector<std::string_view> keys;
    keys.reserve(n);
    for (std::size_t i = first; i < list.size(); ++i) keys.push_back(a.view(list[i].key));
    std::sort(keys.begin(), keys.end(), keyLess);
    return std::adjacent_find(keys.begin(), keys.end()) == keys.end();
}

// Reads JSON from a position of the text. With Build false it only checks;
// with Build true it adds what it reads to an area.
class Parser {
public:
    Parser(std::string_view text, std::size_t pos, Area* area)
        : begin_(text.data()), p_(text.data() + pos), end_(text.data() + text.size()), a_(area) {}

    std::size_t pos() const { return static_cast<std::size_t>(p_ - begin_); }
    bool end() const { return p_ >= end_; }
    // The text ends in a zero byte, which no test here takes.
    bool at(char c) const { return *p_ == c; }
    void skip(std::size_t n = 1) { p_ += n; }
    void ws() {
        for (;;) {
            const char c = *p_;
            if (c > ' ' || (c != ' ' && c != '\t' && c != '\n' && c != '\r')) return;
            ++p_;
        }
    }

    // Just inside an array or object: false, past its end, when it is empty.
    bool first(char close) {
        ws();
        if (!at(close)) return true;
        ++p_;
        return false;
    }

    // After an element or member: past the comma when more follow, or past
    // the end of the array or object (*more false); false at anything else.
    bool next(char close, bool* more) {
        ws();
        *more = at(',');
        if (!*more && !at(close)) return false;
        ++p_;
        if (*more) ws();
        return true;
    }

    // A member's key and the colon after it.
    template <bool Build>
    bool key(Span* k) {
        if (!at('"') || !string<Build>(k)) return false;
        ws();
        if (!at(':')) return false;
        ++p_;
        ws();
        return true;
    }

    // A value inside depth containers.
    template <bool Build>
    bool value(int depth, std::uint32_t* node) {
        if (end()) return false;
        switch (*p_) {
            case '{': return object<Build>(depth + 1, node);
            case '[': return array<Build>(depth + 1, node, nullptr);
            case '"': {
                [[maybe_unused]] const std::uint32_t start = offset(p_);
                Span s;
                if (!string<Build>(&s)) return false;
                if constexpr (Build) *node = add(Kind::String, start, s);
                return true;
            }
            case 't': return word<Build>("true", Kind::True, node);
            case 'f': return word<Build>("false", Kind::False, node);
            case 'n': return word<Build>("null", Kind::Null, node);
            default: return number<Build>(node);
        }
    }

    // An array that is the level-th container from the top; counts its
    // elements.
    template <bool Build>
    bool array(int level, std::uint32_t* node, std::uint32_t* count) {
        if (level > kMaxJsonDepth) return false;
        [[maybe_unused]] const std::uint32_t start = offset(p_++);
        const std::size_t mark = Build ? a_->openItems.size() : 0;
        std::uint32_t n = 0;
        for (bool more = first(']'); more; ++n) {
            std::uint32_t v = 0;
            if (!value<Build>(level, &v)) return false;
            if constexpr (Build) a_->openItems.push_back(v);
            if (!next(']', &more)) return false;
        }
        if (count) *count = n;
        if constexpr (Build) *node = add(Kind::Array, start, {}, to32(close(a_->openItems, a_->items, mark)), n);
        return true;
    }

    // A string at its opening quote.
    template <bool Build>
    bool string([[maybe_unused]] Span* s) {
        const char* start = ++p_;
        p_ = skipPlain(p_, end_);
        if (!at('"')) return escapedString<Build>(start, s);
        if constexpr (Build) *s = {offset(start), to32(static_cast<std::size_t>(p_ - start))};
        ++p_;
        return true;
    }

private:
    // The rest of a string from its first byte that is not plain, which
    // lies at p_.
    template <bool Build>
    bool escapedString(const char* start, [[maybe_unused]] Span* s) {
        [[maybe_unused]] const char* copied = start;  // bytes before this are in the decoded text
        [[maybe_unused]] std::string* out = nullptr;  // the decoded text, from the first escape on
        [[maybe_unused]] std::size_t outStart = 0;
        for (;; p_ = skipPlain(p_, end_)) {
            if (end()) return false;
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') break;
            if (c == '\\') {
                if constexpr (Build) {
                    if (!out) {
                        out = &a_->decoded;
                        outStart = out->size();
                    }
                    out->append(copied, p_);
                }
                if (!escape<Build>(out)) return false;
                copied = p_;
            } else if (c < 0x20 || !utf8()) {
                return false;
            }
        }
        if constexpr (Build) {
            if (out) {
                out->append(copied, p_);
                *s = {to32(static_cast<std::size_t>(end_ - begin_) + outStart), to32(out->size() - outStart)};
            } else {
                *s = {offset(start), to32(static_cast<std::size_t>(p_ - start))};
            }
        }
        ++p_;
        return true;
    }

private:
    // A container's entries are gathered on a stack while nested ones open
    // and close; once it closes, its entries (those above mark) move to the
    // final list in one run. Returns where that run starts.
    template <typename T>
    static std::size_t close(std::vector<T>& open, std::vector<T>& done, std::size_t mark) {
        const std::size_t first = done.size();
        done.insert(done.end(), open.begin() + static_cast<std::ptrdiff_t>(mark), open.end());
        open.resize(mark);
        return first;
    }

    // A value that starts at byte at.
    std::uint32_t add(Kind kind, std::uint32_t at, Span bytes = {}, std::uint32_t first = 0, std::uint32_t count = 0) {
        a_->nodes.push_back({kind, false, bytes, first, count, at});
        return to32(a_->nodes.size() - 1);
    }

    bool digit() const { return *p_ >= '0' && *p_ <= '9'; }
    std::uint32_t offset(const char* p) const { return to32(static_cast<std::size_t>(p - begin_)); }

    // Keys are kept while the object is open, checking or building, so that
    // a key given twice is refused at any depth.
    template <bool Build>
    bool object(int level, std::uint32_t* node) {
        if (level > kMaxJsonDepth) return false;
        [[maybe_unused]] const std::uint32_t start = offset(p_++);
        const std::size_t mark = a_->openMembers.size(), decodedMark = a_->decoded.size();
        for (bool more = first('}'); more;) {
            Span k;
            std::uint32_t v = 0;
            const std::uint32_t keyAt = offset(p_);
            if (!key<true>(&k) || !value<Build>(level, &v)) return false;
            a_->openMembers.push_back({k, v, keyAt});
            if (!next('}', &more)) return false;
        }
        if (!distinctKeys(*a_, a_->openMembers, mark)) return false;
        if constexpr (Build) {
            const std::size_t first = close(a_->openMembers, a_->members, mark);
            *node = add(Kind::Object, start, {}, to32(first), to32(a_->members.size() - first));
        } else {
            a_->openMembers.resize(mark);
            a_->decoded.resize(decodedMark);
        }
        return true;
    }

    template <bool Build>
    bool word(std::string_view w, [[maybe_unused]] Kind kind, [[maybe_unused]] std::uint32_t* node) {
        if (static_cast<std::size_t>(end_ - p_) < w.size() || std::memcmp(p_, w.data(), w.size()) != 0) return false;
        p_ += w.size();
        if constexpr (Build) *node = add(kind, offset(p_ - w.size()));
        return true;
    }

    // JSON's number grammar; integers that do not fit 64 bits are floating,
    // and a floating number must be finite.
    template <bool Build>
    bool number([[maybe_unused]] std::uint32_t* node) {
        const char* start = p_;
        const bool negative = at('-');
        if (negative) ++p_;
        const char* digits = p_;
        if (!digit()) return false;
        if (*p_ == '0') {
            ++p_;
        } else {
            while (digit()) ++p_;
        }
        const char* digitsEnd = p_;
        bool floating = false;
        if (at('.')) {
            ++p_;
            if (!digit()) return false;
            while (digit()) ++p_;
            floating = true;
        }
        if (at('e') || at('E')) {
            ++p_;
            if (at('+') || at('-')) ++p_;
            if (!digit()) return false;
            while (digit()) ++p_;
            floating = true;
        }
        const std::string_view token(start, static_cast<std::size_t>(p_ - start));
        Kind kind = Kind::Float;
        if (!floating) {
            if (const auto m = magnitude(std::string_view(digits, static_cast<std::size_t>(digitsEnd - digits)))) {
                if (!negative) {
                    kind = Kind::Unsigned;
                } else if (*m <= kMinIntegerMagnitude) {
                    kind = Kind::Integer;
                }
            }
        }
        if (kind == Kind::Float && !std::isfinite(toDouble(token))) return false;
        if constexpr (Build) *node = add(kind, offset(start), {offset(start), to32(token.size())});
        return true;
    }

    // Four hex digits, or -1.
    long hex4() {
        if (end_ - p_ < 4) return -1;
        long v = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = *p_++;
            int d = -1;
            if (c >= '0' && c <= '9') d = c - '0';
            if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
            if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
            if (d < 0) return -1;
            v = v * 16 + d;
        }
        return v;
    }

    // An escape at its backslash; a \u surrogate must come as a pair.
    template <bool Build>
    bool escape([[maybe_unused]] std::string* out) {
        if (end_ - p_ < 2) return false;
        const char e = p_[1];
        p_ += 2;
        char c = 0;
        switch (e) {
            case '"': c = '"'; break;
            case '\\': c = '\\'; break;
            case '/': c = '/'; break;
            case 'b': c = '\b'; break;
            case 'f': c = '\f'; break;
            case 'n': c = '\n'; break;
            case 'r': c = '\r'; break;
            case 't': c = '\t'; break;
            case 'u': {
                long code = hex4();
                if (code < 0) return false;
                if (code >= 0xD800 && code <= 0xDBFF) {
                    if (!at('\\') || end_ - p_ < 2 || p_[1] != 'u') return false;
                    p_ += 2;
                    const long low = hex4();
                    if (low < 0xDC00 || low > 0xDFFF) return false;
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                } else if (code >= 0xDC00 && code <= 0xDFFF) {
                    return false;
                }
                if constexpr (Build) appendUtf8(*out, static_cast<std::uint32_t>(code));
                return true;
            }
            default: return false;
        }
        if constexpr (Build) out->push_back(c);
        return true;
    }

    // One well-formed UTF-8 sequence of two to four bytes.
    bool utf8() {
        const auto* p = reinterpret_cast<const unsigned char*>(p_);
        const auto left = static_cast<std::size_t>(end_ - p_);
        auto in = [&](std::size_t k, unsigned lo, unsigned hi) { return k < left && p[k] >= lo && p[k] <= hi; };
        const unsigned c = p[0];
        std::size_t n = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            n = in(1, 0x80, 0xBF) ? 2 : 0;
        } else if (c == 0xE0) {
            n = in(1, 0xA0, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
        } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
            n = in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
        } else if (c == 0xED) {
            n = in(1, 0x80, 0x9F) && in(2, 0x80, 0xBF) ? 3 : 0;
        } else if (c == 0xF0) {
            n = in(1, 0x90, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
        } else if (c >= 0xF1 && c <= 0xF3) {
            n = in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
        } else if (c == 0xF4) {
            n = in(1, 0x80, 0x8F) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
        }
        p_ += n;
        return n != 0;
    }

    const char* begin_;
    const char* p_;
    const char* end_;
    Area* a_;
};

}  // namespace

void lean::Area::sort(std::uint32_t object) {
    Node& n = nodes[object];
    if (n.sorted) return;
    n.count = sortMembers(*this, members, n.first, n.count);
    n.sorted = true;
}

void lean::Area::clear() {
    nodes.clear();
    items.clear();
    members.clear();
    decoded.clear();
    openItems.clear();
    openMembers.clear();
}

// A streamed array: where its elements start, and the one read last.
struct LeanJson::Stream {
    std::size_t begin = 0;  // just after the '['
    std::size_t cursor = 0;
    std::uint32_t next = 0;  // index of the element at cursor
    std::uint32_t current = 0;
    Area scratch;
};

LeanJson::LeanJson() = default;
LeanJson::~LeanJson() = default;

bool LeanJson::parse(const std::string& text, std::initializer_list<std::string_view> streamed) {
    // Decoded strings are addressed after the text, in 32 bits.
    static_assert(kMaxInputBytes < (std::size_t{1} << 31));
    if (text.size() >= (std::size_t{1} << 31)) return false;
    text_ = text;
    head_.clear();
    head_.text = text;
    head_.doc = this;
    streams_.clear();

    Parser p(text, 0, &head_);
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) p.skip(3);
    p.ws();
    const std::uint32_t rootAt = to32(p.pos());
    if (!p.at('{')) {
        // Not a model, but JSON still: read whole, for the caller to say so.
        if (!p.value<true>(0, &root_)) return false;
        p.ws();
        return p.end();
    }

    // First pass: check everything, note where each top-level member starts.
    p.skip();
    struct Start {
        std::size_t at;
        std::uint32_t count;  // elements, of an array
    };
    std::vector<Start> starts;
    std::vector<Member> top;  // key, index into starts
    for (bool more = p.first('}'); more;) {
        Span key;
        const std::uint32_t keyAt = to32(p.pos());
        if (!p.key<true>(&key)) return false;
        Start s{p.pos(), 0};
        if (!(p.at('[') ? p.array<false>(2, nullptr, &s.count) : p.value<false>(1, nullptr))) return false;
        top.push_back({key, to32(starts.size()), keyAt});
        starts.push_back(s);
        if (!p.next('}', &more)) return false;
    }
    p.ws();
    if (!p.end()) return false;

    // Then the members in key order.
    if (sortMembers(head_, top, 0, top.size()) != top.size()) return false;
    for (Member& m : top) {
        const Start s = starts[m.node];
        const std::string_view key = head_.view(m.key);
        if (text[s.at] == '[' && std::find(streamed.begin(), streamed.end(), key) != streamed.end()) {
            auto stream = std::make_unique<Stream>();
            stream->begin = stream->cursor = s.at + 1;
            stream->scratch.text = text;
            stream->scratch.doc = this;
            head_.nodes.push_back({Kind::Stream, false, {}, to32(streams_.size()), s.count, to32(s.at)});
            streams_.push_back(std::move(stream));
            m.node = to32(head_.nodes.size() - 1);
        } else {
            Parser(text, s.at, &head_).value<true>(1, &m.node);
        }
    }
    const std::size_t first = head_.members.size();
    head_.members.insert(head_.members.end(), top.begin(), top.end());
    head_.nodes.push_back({Kind::Object, true, {}, to32(first), to32(top.size()), rootAt});
    root_ = to32(head_.nodes.size() - 1);
    return true;
}

LeanValue LeanJson::root() { return LeanValue(&head_, root_); }

LeanValue LeanJson::element(std::uint32_t stream, std::size_t i) {
    Stream& s = *streams_[stream];
    if (s.next > 0 && i + 1 == s.next) return LeanValue(&s.scratch, s.current);
    if (i < s.next) {
        s.cursor = s.begin;
        s.next = 0;
    }
    while (s.next <= i) {
        s.scratch.clear();
        Parser p(text_, s.cursor, &s.scratch);
        p.ws();
        p.value<true>(2, &s.current);
        p.ws();
        if (p.at(',')) p.skip();
        s.cursor = p.pos();
        ++s.next;
    }
    return LeanValue(&s.scratch, s.current);
}

LeanValue LeanValue::operator[](std::size_t i) const {
    const Node& n = node();
    if (n.kind == Kind::Stream) return area_->doc->element(n.first, i);
    return LeanValue(area_, area_->items[n.first + i]);
}

std::optional<LeanValue> LeanValue::find(std::string_view key) const {
    const Node& n = node();
    // Objects of a model are small: a look at each key's length is quicker
    // than sorting them for a binary search. A repeated key counts last.
    std::optional<LeanValue> found;
    for (std::uint32_t k = n.first; k < n.first + n.count; ++k) {
        const Member& m = area_->members[k];
        if (m.key.len == key.size() && area_->view(m.key) == key) found = LeanValue(area_, m.node);
    }
    return found;
}

unsigned long long LeanValue::unsignedInteger() const {
    if (kind() == Kind::Integer) return static_cast<unsigned long long>(integer());
    return magnitude(str()).value_or(0);
}

long long LeanValue::integer() const {
    if (kind() == Kind::Unsigned) return static_cast<long long>(unsignedInteger());
    const std::uint64_t m = magnitude(str().substr(1)).value_or(0);
    return m == kMinIntegerMagnitude ? std::numeric_limits<long long>::min() : -static_cast<long long>(m);
}

double LeanValue::number() const {
    switch (kind()) {
        case Kind::Unsigned: return static_cast<double>(unsignedInteger());
        case Kind::Integer: return static_cast<double>(integer());
        default: return toDouble(str());
    }
}

std::string LeanValue::dump() const {
    switch (kind()) {
        case Kind::Unsigned: return nlohmann::json(unsignedInteger()).dump();
        case Kind::Integer: return nlohmann::json(integer()).dump();
        default: return nlohmann::json(number()).dump();
    }
}

}  // namespace zevk::cli
