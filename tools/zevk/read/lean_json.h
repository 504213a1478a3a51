// A JSON reader for model files that never holds a tree of the whole text.
// A first pass checks all of the text and notes where each member of the
// top-level object starts; a member's value is then read when it is set up,
// strings as views into the text unless they hold escapes. Members named
// as streamed whose values are arrays hand out their elements one at a time,
// each read into a scratch area that the next one reuses.
//
// It accepts what nlohmann::json accepts (without comments) and gives the
// same values: numbers are unsigned, signed or floating exactly as there,
// members iterate in bytewise key order. Every value and every key knows
// the byte where it starts, so a message can say where it is. Text it does
// not take (not JSON, nested deeper than kMaxJsonDepth, a number beyond a
// double, a key given twice in one object, a zero byte) it refuses as a
// whole; the caller then words why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zevk::cli {

class LeanJson;

namespace lean {

enum class Kind : std::uint8_t { Null, False, True, Unsigned, Integer, Float, String, Array, Object, Stream };

// Bytes of a string or number: in the text, or, from pos = the text's size
// on, in the area's buffer of decoded strings.
struct Span {
    std::uint32_t pos = 0, len = 0;
};

struct Node {
    Kind kind = Kind::Null;
    bool sorted = false;                   // Object: members in key order, each key once
    Span bytes;                            // String: its text; numbers: the token
    std::uint32_t first = 0, count = 0;    // Array: items; Object: members; Stream: which stream
    std::uint32_t at = 0;                  // where the value starts in the text
};

struct Member {
    Span key;
    std::uint32_t node = 0;
    std::uint32_t keyAt = 0;  // the key's opening quote in the text
};

// Values read from one part of the text, kept until cleared.
struct Area {
    std::string_view text;
    LeanJson* doc = nullptr;
    std::vector<Node> nodes;
    std::vector<std::uint32_t> items;  // array elements, each array's together
    std::vector<Member> members;       // object members, each object's together
    std::string decoded;               // strings that held escapes
    // Children of the containers still open.
    std::vector<std::uint32_t> openItems;
    std::vector<Member> openMembers;

    std::string_view view(Span s) const {
        return s.pos < text.size() ? std::string_view(text.data() + s.pos, s.len)
                                   : std::string_view(decoded.data() + (s.pos - text.size()), s.len);
    }
    void clear();
    // Puts an object's members in key order, keeping of a repeated key the
    // last; done when first needed, since most objects are only searched.
    void sort(std::uint32_t object);
};

}  // namespace lean

// A value of a LeanJson document; a cheap handle, valid while its document
// lives and, for a streamed element, until the next element is read.
class LeanValue {
public:
    LeanValue() = default;

    bool isObject() const { return kind() == lean::Kind::Object; }
    bool isArray() const { return kind() == lean::Kind::Array || kind() == lean::Kind::Stream; }
    bool isString() const { return kind() == lean::Kind::String; }
    bool isNumber() const { return kind() == lean::Kind::Unsigned || kind() == lean::Kind::Integer || isFloat(); }
    bool isFloat() const { return kind() == lean::Kind::Float; }
    bool isInteger() const { return kind() == lean::Kind::Unsigned || kind() == lean::Kind::Integer; }
    bool isUnsigned() const { return kind() == lean::Kind::Unsigned; }

    std::string_view str() const { return area_->view(node().bytes); }
    // Elements of an array, members of an object.
    std::size_t size() const {
        if (kind() == lean::Kind::Object) area_->sort(node_);
        return node().count;
    }
    // An element of an array. Those of a streamed array are read on demand:
    // in order costs nothing extra, going back rereads from the start.
    LeanValue operator[](std::size_t i) const;
    std::optional<LeanValue> find(std::string_view key) const;
    // The members of an object in key order: f(key, value, where the key starts).
    template <typename F>
    void forEach(const F& f) const {
        area_->sort(node_);
        const lean::Node& n = node();
        for (std::uint32_t k = n.first; k < n.first + n.count; ++k) {
            const lean::Member& m = area_->members[k];
            f(area_->view(m.key), LeanValue(area_, m.node), std::size_t{m.keyAt});
        }
    }

    // Whether pred holds for every key of an object, in any order.
    template <typename F>
    bool everyKey(const F& pred) const {
        const lean::Node& n = node();
        for (std::uint32_t k = n.first; k < n.first + n.count; ++k) {
            if (!pred(area_->view(area_->members[k].key))) return false;
        }
        return true;
    }

    // The byte of the text where the value starts.
    std::size_t offset() const { return node().at; }

    double number() const;
    long long integer() const;               // of an integer
    unsigned long long unsignedInteger() const;  // of an unsigned integer
    // A number as nlohmann::json writes it.
    std::string dump() const;

private:
    friend class LeanJson;
    LeanValue(lean::Area* area, std::uint32_t node) : area_(area), node_(node) {}
    const lean::Node& node() const { return area_->nodes[node_]; }
    lean::Kind kind() const { return node().kind; }

    lean::Area* area_ = nullptr;
    std::uint32_t node_ = 0;
};

class LeanJson {
public:
    LeanJson();
    ~LeanJson();
    LeanJson(const LeanJson&) = delete;
    LeanJson& operator=(const LeanJson&) = delete;

    // Reads text, which must outlive this document and stay in place; the
    // members named in streamed, where they are arrays, are read element by
    // element. False when the text is refused (see above).
    bool parse(const std::string& text, std::initializer_list<std::string_view> streamed);
    // The top-level value, after a successful parse.
    LeanValue root();

private:
    friend class LeanValue;
    struct Stream;
    LeanValue element(std::uint32_t stream, std::size_t i);

    std::string_view text_;
    lean::Area head_;
    std::uint32_t root_ = 0;
    std::vector<std::unique_ptr<Stream>> streams_;
};

}  // namespace zevk::cli
