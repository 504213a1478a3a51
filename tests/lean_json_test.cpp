// The lean reader of model files against nlohmann::json, which it stands in
// for: it must take the same texts and read the same values from them.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tools/zevk/read/input.h"
#include "tools/zevk/read/lean_json.h"

namespace zevk::test {
namespace {

using cli::LeanJson;
using cli::LeanValue;
using nlohmann::json;

// The first byte a value of j's kind is written with.
bool startsLike(char c, const json& j) {
    switch (j.type()) {
        case json::value_t::object: return c == '{';
        case json::value_t::array: return c == '[';
        case json::value_t::string: return c == '"';
        case json::value_t::boolean: return c == (j.get<bool>() ? 't' : 'f');
        case json::value_t::null: return c == 'n';
        default: return c == '-' || (c >= '0' && c <= '9');
    }
}

// text: what v was read from, for where each value and key starts.
void expectSame(const LeanValue& v, const json& j, const std::string& at, const std::string& text) {
    SCOPED_TRACE(at);
    ASSERT_LT(v.offset(), text.size());
    EXPECT_TRUE(startsLike(text[v.offset()], j)) << v.offset();
    switch (j.type()) {
        case json::value_t::object: {
            ASSERT_TRUE(v.isObject());
            std::vector<std::pair<std::string, LeanValue>> members;
            v.forEach([&](std::string_view k, const LeanValue& m, size_t keyAt) {
                members.emplace_back(k, m);
                EXPECT_EQ(text.at(keyAt), '"') << k;
            });
            ASSERT_EQ(members.size(), j.size());
            ASSERT_EQ(v.size(), j.size());
            size_t k = 0;
            for (auto it = j.begin(); it != j.end(); ++it, ++k) {
                ASSERT_EQ(members[k].first, it.key());
                expectSame(members[k].second, *it, at + "/" + it.key(), text);
                const auto found = v.find(it.key());
                ASSERT_TRUE(found);
                expectSame(*found, *it, at + "/" + it.key() + " (found)", text);
            }
            EXPECT_FALSE(v.find("no such key"));
            break;
        }
        case json::value_t::array:
            ASSERT_TRUE(v.isArray());
            ASSERT_EQ(v.size(), j.size());
            for (size_t k = 0; k < j.size(); ++k) expectSame(v[k], j[k], at + "/" + std::to_string(k), text);
            break;
        case json::value_t::string:
            ASSERT_TRUE(v.isString());
            EXPECT_EQ(v.str(), j.get<std::string>());
            break;
        case json::value_t::number_unsigned:
            ASSERT_TRUE(v.isUnsigned());
            EXPECT_EQ(v.unsignedInteger(), j.get<unsigned long long>());
            EXPECT_EQ(v.number(), j.get<double>());
            EXPECT_EQ(v.dump(), j.dump());
            break;
        case json::value_t::number_integer:
            ASSERT_TRUE(v.isInteger());
            EXPECT_FALSE(v.isUnsigned());
            EXPECT_EQ(v.integer(), j.get<long long>());
            EXPECT_EQ(v.dump(), j.dump());
            break;
        case json::value_t::number_float: {
            ASSERT_TRUE(v.isNumber());
            EXPECT_FALSE(v.isInteger());
            const double a = v.number(), b = j.get<double>();
            EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << a << " " << b;
            EXPECT_EQ(v.dump(), j.dump());
            break;
        }
        default:  // true, false, null
            EXPECT_FALSE(v.isObject() || v.isArray() || v.isString() || v.isNumber());
            break;
    }
}

// Both readers on one text: nlohmann refusing it means the lean reader
// refuses it too; a value nlohmann takes, the lean reader takes alike.
void compare(const std::string& text) {
    SCOPED_TRACE(::testing::PrintToString(text));
    json j;
    bool taken = true;
    try {
        j = json::parse(text);
    } catch (const json::exception&) {
        taken = false;
    }
    LeanJson lean;
    const bool leanTaken = lean.parse(text, {"blocks", "lines"});
    if (!taken) {
        EXPECT_FALSE(leanTaken);
        return;
    }
    ASSERT_TRUE(leanTaken);
    expectSame(lean.root(), j, "", text);
}

TEST(LeanJson, ReadsWhatNlohmannReads) {
    const std::string texts[] = {
        "{}",
        R"({"a": 1, "b": -0, "c": -0.0, "d": 1E5, "e": 18446744073709551615, "f": 18446744073709551616,
            "g": -9223372036854775808, "h": -9223372036854775809, "i": 1e-400, "j": 1.5e+3, "k": 2.50,
            "l": 123456789012345678901234567890, "m": 0, "n": 2147483648, "o": 1.7976931348623157e308})",
        R"({"k": 2, "a": {"z": [3], "Z": "x"}, "B": true, "b": null, "": false, "\u00e9": 0, "e": 1})",
        R"({"s": "\ud83d\ude00 \"q\" \\ \/ \b\f\n\r\t \u0041\u00e9\u20ac", "t": "x\u0000y", "u": "plain é € 😀 \u007f"})",
        "{\"raw\": \"\x7f \xC2\x80 \xDF\xBF \xE0\xA0\x80 \xED\x9F\xBF \xEE\x80\x80 \xF0\x90\x80\x80 \xF4\x8F\xBF\xBF\"}",
        "\xEF\xBB\xBF {\"a\": [1, [2, [3]], {}, [], \"long string of more than eight bytes\"]} \r\n\t",
        R"({"blocks": [{"n": 1, "m": 2}, [], "x", 3], "lines": 5, "other": [1, 2]})",
        R"({"lines": [{"from": "a:0"}], "blocks": [{"x": {"y": [1, 2]}}, {"x": 2}]})",
        // JSON, though not a model.
        "[1]", " \"x\" ", "3", "null", "\xEF\xBB\xBF[{\"a\": [true, false]}]",
        // Refused by both.
        "", " ", "{", "}", "[1", "[1]]", "3 4", "{\"a\"}", "{\"a\" 1}", "{\"a\": 1,}", "{,}", "{\"a\": [1,]}",
        "{\"a\": [1 2]}", "{\"a\": tru}", "{\"a\": nul}", "{\"a\": True}", "{} x", "{}{}", std::string("{\0}", 3), std::string("{\"a\": 1\0}", 9),
        "{\"a\": 1e400}", "{\"a\": -1e400}", "{\"a\": 1e99999999999}", "{\"a\": 01}", "{\"a\": -01}", "{\"a\": 1.}",
        "{\"a\": .5}", "{\"a\": +1}", "{\"a\": -}", "{\"a\": 1e}", "{\"a\": 1e+}", "{\"a\": 0x1}", "{\"a\": NaN}",
        "{\"a\": Infinity}", "{\"a\": \"\x01\"}", "{\"a\": \"tab\there\"}", "{\"a\": \"\\ud800\"}",
        "{\"a\": \"\\udc00\"}", "{\"a\": \"\\ud800\\u0041\"}", "{\"a\": \"\\ud800\\n\"}", "{\"a\": \"\\x\"}",
        "{\"a\": \"\\u12G4\"}", "{\"a\": \"\\u12\"}", "{\"a\": \"\\", "{\"a\": \"unterminated}", "{\"a\xC0\xAF\": 1}",
        "{\"a\": \"\xC0\xAF\"}", "{\"a\": \"\xC1\xBF\"}", "{\"a\": \"\xE0\x80\x80\"}", "{\"a\": \"\xED\xA0\x80\"}",
        "{\"a\": \"\xF0\x80\x80\x80\"}", "{\"a\": \"\xF4\x90\x80\x80\"}", "{\"a\": \"\xF5\x80\x80\x80\"}",
        "{\"a\": \"\x80\"}", "{\"a\": \"\xE2\x82\"}", "{\"a\": \"\xE2\x82", "\xEF\xBB{}", "\xEF\xBB\xBF\xEF\xBB\xBF{}",
        " \xEF\xBB\xBF{}", "{\"a\": 1} // comment", "/* c */ {}", "{'a': 1}",
        R"({"blocks": [{"n": 1}, {"n": ]})",
    };
    for (const std::string& text : texts) compare(text);
}

// Text nlohmann takes that a model must not be: a key given twice, at any
// depth and however it is spelt, and anything after a zero byte.
TEST(LeanJson, RefusesRepeatedKeysAndZeroBytes) {
    const std::string texts[] = {
        R"({"k": 1, "k": 2})",
        R"({"a": {"z": 1, "z": [3]}})",
        R"({"blocks": [{"n": 1}, {"n": 1, "n": 2}]})",
        R"({"lines": [{"to": [{"x": {"y": 1, "y": 1}}]}]})",
        R"({"blocks": [1], "lines": [], "blocks": []})",
        R"({"a": {"\u0041": 1, "A": 2}})",
        R"({"a": {"k0": 0, "k1": 1, "k2": 2, "k3": 3, "k4": 4, "k5": 5, "k6": 6, "k7": 7, "k8": 8, "k3": 9}})",
        std::string("{}\0 ignored", 11),
        std::string("{\"a\": 1}\0", 9),
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(::testing::PrintToString(text));
        EXPECT_NO_THROW(json::parse(text));
        LeanJson lean;
        EXPECT_FALSE(lean.parse(text, {"blocks", "lines"}));
    }
    // Keys that differ only past the first byte, or by escapes that decode
    // to different text, are distinct.
    LeanJson lean;
    EXPECT_TRUE(lean.parse(R"({"a": {"ab": 1, "ac": 2, "\u0061b2": 3, "a\nb": 4, "a\tb": 5}})", {}));
}

TEST(LeanJson, ReadsTheExamplesAlike) {
    const auto dir = std::filesystem::path(__FILE__).parent_path().parent_path() / "examples";
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        compare(text.str());
    }
}

// As deep as the tool reads JSON at all, and no deeper.
TEST(LeanJson, NestingLimit) {
    for (const int levels : {cli::kMaxJsonDepth, cli::kMaxJsonDepth + 1}) {
        const int arrays = levels - 1;  // inside the top-level object
        const std::string text = "{\"a\": " + std::string(static_cast<size_t>(arrays), '[') +
                                 std::string(static_cast<size_t>(arrays), ']') + "}";
        LeanJson lean;
        EXPECT_EQ(lean.parse(text, {}), levels <= cli::kMaxJsonDepth) << levels;
    }
}

// A streamed array reads one element at a time; any order of access gives
// the right element.
TEST(LeanJson, StreamedElementsInAnyOrder) {
    const std::string text = R"({"blocks": [{"n": 0}, {"n": 1, "s": "\u00e9"}, {"n": 2}], "lines": []})";
    const json j = json::parse(text);
    LeanJson lean;
    ASSERT_TRUE(lean.parse(text, {"blocks", "lines"}));
    const LeanValue blocks = *lean.root().find("blocks");
    ASSERT_EQ(blocks.size(), 3u);
    for (const size_t i : std::initializer_list<size_t>{0, 1, 1, 2, 0, 2, 1}) {
        expectSame(blocks[i], j["blocks"][i], std::to_string(i), text);
    }
    EXPECT_EQ(lean.root().find("lines")->size(), 0u);
}

}  // namespace
}  // namespace zevk::test
