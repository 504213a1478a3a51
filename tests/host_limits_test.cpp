// What our host does with a script or caller asking for too much: counts
// refused before anything is allocated, text that is not UTF-8 escaped.
#include <stdexcept>

#include "tests/support.h"

namespace zevk::test {
namespace {

TEST(HostText, WellFormedUtf8IsKeptAndEveryOtherByteEscaped) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"BusA", "BusA"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},       // two-byte sequences
        {"\xE2\x82\xAC \xF0\x9F\x98\x80", "\xE2\x82\xAC \xF0\x9F\x98\x80"},  // three and four bytes
        {"\xFF", "\\xFF"},
        {"a\x80z", "a\\x80z"},                             // lone continuation byte
        {"\xC3", "\\xC3"},                                 // cut short at the end
        {"\xC3(", "\\xC3("},                               // cut short by the next character
        {"\xC0\xAF", "\\xC0\\xAF"},                        // overlong
        {"\xE0\x80\xAF", "\\xE0\\x80\\xAF"},               // overlong, three bytes
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},               // surrogate
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},      // past U+10FFFF
        {std::string("a\0b", 3), std::string("a\0b", 3)},  // a zero byte is text too
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(host::utf8Text(in), out) << json(out).dump();
        EXPECT_NO_THROW((void)json(host::utf8Text(in)).dump());
    }
}

// A bus name that is not UTF-8 reaches the host's record and its JSON
// escaped, in the requests and the trace alike.
TEST(HostText, BusNameThatIsNotUtf8) {
    auto params = lits({"[0]", "[100]", "[1 0 0 0 0 0 0 0 0 0]", "[1 0 0 0 0 0 0 0 0 0]", "{'\xFF'}", "0.01", "3"});
    host::HostOptions options;
    options.busTypes["\xFF"] = 20;
    Record bus(block("ZEVK_C_function_Call"), std::move(params), options);
    CallResult r = bus.sizesQuery();
    const std::string text = callToJson(r).dump() + bus.toJson().dump();
    EXPECT_NE(text.find("\\\\xFF"), std::string::npos) << text;
}

TEST(HostLimits, LeftHandResultsAboveTheLimitAreRefusedBeforeTheCall) {
    Record record(block("ZEVK_Reset"), lits({"0.01"}));
    auto empty = lit("[]");
    auto flag = lit("0");
    const std::vector<const mxArray*> rhs{empty.get(), nullptr, empty.get(), flag.get()};
    EXPECT_THROW(record.mex(2147483647, rhs), std::invalid_argument);
    EXPECT_THROW(host::commandLineSizes(block("ZEVK_Reset"), {}, host::kMaxLeftHandResults + 1),
                 std::invalid_argument);
    // Up to the limit the block itself answers.
    CallResult r = record.mex(host::kMaxLeftHandResults, rhs);
    EXPECT_EQ(r.mexError.value_or(""), "MEX level2 S-function \"ZEVK_Reset\" called with too many left hand arguments");
}

}  // namespace
}  // namespace zevk::test
