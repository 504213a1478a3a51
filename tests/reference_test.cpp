// The block reference against the deliverables: one entry per block, and
// every example call answered by the real block without an error.
#include <algorithm>

#include "tests/block_names.h"
#include "tests/support.h"
#include "tools/zevk/reference/reference.h"

namespace zevk::test {
namespace {

namespace ref = zevk::reference;

TEST(Reference, OneEntryPerBlockInCatalogueOrder) {
    ASSERT_EQ(ref::blocks().size(), kBlockNames.size());
    for (size_t i = 0; i < kBlockNames.size(); ++i) EXPECT_EQ(ref::blocks()[i].name, kBlockNames[i]);
}

// The example call runs through the sizes query and the sample-time call
// with no error status, no MEX error and nothing printed, and the block
// expects exactly the parameters the reference lists.
TEST(Reference, EveryExampleIsAcceptedByItsBlock) {
    for (const auto& b : ref::blocks()) {
        SCOPED_TRACE(std::string(b.name));
        std::vector<ArrayPtr> params;
        for (size_t i = 0; i < b.parameters.size(); ++i) params.push_back(lit(b.example(i)));
        Sized s = sized(std::string(b.name), std::move(params));
        ASSERT_FALSE(s.sizes.mexError) << *s.sizes.mexError;
        EXPECT_FALSE(s.sizes.errorStatus) << *s.sizes.errorStatus;
        EXPECT_EQ(s.sizes.printed, "");
        CallResult times = s->method(101);
        EXPECT_FALSE(times.errorStatus) << *times.errorStatus;
        EXPECT_FALSE(times.mexError);
        double expected = b.anyParameterCount ? 0.0 : static_cast<double>(b.parameters.size());
        EXPECT_EQ(s.sizes.sizes().value().at(7), expected);
    }
}

TEST(Reference, ParameterCountProblemsNameTheParameters) {
    struct Case {
        const char* block;
        size_t given;
        const char* expected;  // empty: the count fits
    };
    const Case cases[] = {
        {"ZEVK_ADC", 1, "ZEVK_ADC takes 5 parameters, given 1; missing: input_types, output_types, options, "
                        "output_widths"},
        {"ZEVK_TCC_PWM", 9, "ZEVK_TCC_PWM takes 7 parameters, given 9; 2 extra after options"},
        {"ZEVK_BUS_SPI", 7, "ZEVK_BUS_SPI takes 8 parameters, given 7; missing: reserved"},
        {"ZEVK_Reset", 0, "ZEVK_Reset takes 1 parameter, given 0; missing: sample_time"},
        {"ZEVK_TCC_PWM", 7, ""},
        {"ZEVK_Master", 0, ""},
        {"ZEVK_Master", 3, ""},
    };
    for (const auto& c : cases) {
        auto problem = ref::countProblem(*ref::find(c.block), c.given);
        EXPECT_EQ(problem.value_or(""), c.expected) << c.block << " " << c.given;
    }
}

TEST(Reference, FortyDeliverablesWithTheDecoderAlsoFor32Bits) {
    json all = ref::deliverablesJson()["deliverables"];
    ASSERT_EQ(all.size(), 40u);
    auto is32 = [](const json& d) { return d["build"] == "32-bit"; };
    ASSERT_EQ(std::count_if(all.begin(), all.end(), is32), 1);
    const json& d32 = *std::find_if(all.begin(), all.end(), is32);
    EXPECT_EQ(d32["name"], "ZEVK_QDEC_QORx");
    EXPECT_EQ(d32["parameters"].size(), 4u);
}

TEST(Reference, ExampleWordsAreQuotedForTheShell) {
    EXPECT_EQ(ref::shellWord("0.01"), "0.01");
    EXPECT_EQ(ref::shellWord("-7"), "-7");
    EXPECT_EQ(ref::shellWord("[3 5]"), "'[3 5]'");
    EXPECT_EQ(ref::shellWord("{'A'}"), "'{'\\''A'\\''}'");
}

}  // namespace
}  // namespace zevk::test
