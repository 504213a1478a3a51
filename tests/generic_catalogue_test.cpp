// The eighteen generic blocks, each checked against its catalogue row, and
// the ZEVK_TCC_PWM walk-through both on a record and through a script.
#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/generic_dialog.h"
#include "tools/zevk/read/script.h"

namespace zevk::test {
namespace {

// DynamicCode sets inputs with code -1 or -7 to type -1 and keeps bus and built-in codes.
// FixedCode leaves those two inputs without any type. AllDynamic gives every listed input type -1.
// The Variant test spells each case out on the probe codes.
enum class Variant { DynamicCode, FixedCode, AllDynamic };
// Picks which proposals flag 113 accepts on input 1, and what flag 132 leaves behind. None also
// means neither mdlSetInputPortDataType nor mdlSetDefaultPortDataTypes is installed, so both flags
// are refused.
enum class Rules { None, Unsigned, Integer, AllDynamic };

// params is the count the block declares whatever count it is given. update adds mdlUpdate to the
// method table and makes flag 105 succeed.
struct CatalogueRow {
    const char* name;
    int params;
    Variant variant;
    Rules rules;
    bool update;
};
// gtest prints a failing parameter through this, so only the block name appears in messages.
void PrintTo(const CatalogueRow& r, std::ostream* os) { *os << r.name; }

// Each row's name also becomes the test instance name in the generator below, so names must stay
// unique and valid as identifiers.
const CatalogueRow kCatalogue[] = {
    {"ZEVK_TCC_PWM", 7, Variant::DynamicCode, Rules::Unsigned, true},
    {"ZEVK_PDEC", 7, Variant::DynamicCode, Rules::Integer, true},
    {"ZEVK_MSI", 7, Variant::DynamicCode, Rules::Unsigned, true},
    {"ZEVK_AFEC_QOR7x", 7, Variant::DynamicCode, Rules::Unsigned, true},
    {"ZEVK_OP_AMP", 7, Variant::DynamicCode, Rules::Unsigned, true},
    {"ZEVK_SECONDARY_CORE", 7, Variant::DynamicCode, Rules::Unsigned, true},
    {"ZEVK_PWM_QOR7x", 7, Variant::DynamicCode, Rules::Unsigned, true},
    {"ZEVK_MCPWM", 7, Variant::DynamicCode, Rules::Unsigned, true},
    {"ZEVK_ACC_QORx", 7, Variant::DynamicCode, Rules::Unsigned, true},
    {"ZEVK_BUS_SPI", 8, Variant::FixedCode, Rules::None, false},
    {"ZEVK_ADC_HighSpeed_SAR_tvREN", 7, Variant::FixedCode, Rules::None, false},
    {"ZEVK_BUS_I2C_MASTER", 8, Variant::FixedCode, Rules::None, false},
    {"ZEVK_HighSpeed_AnalogComparator", 7, Variant::FixedCode, Rules::None, false},
    {"ZEVK_PGA", 7, Variant::FixedCode, Rules::None, false},
    {"ZEVK_MCU_OVERLOAD", 7, Variant::FixedCode, Rules::None, false},
    {"ZEVK_ADC_HighSpeed_SAR", 7, Variant::FixedCode, Rules::None, false},
    {"ZEVK_Tasks_State", 7, Variant::FixedCode, Rules::None, false},
    {"ZEVK_PWM_HighSpeed_Override", 7, Variant::AllDynamic, Rules::AllDynamic, false},
};

// Codes that tell the variants apart: -1, -7, a bus and a built-in type.
Dialog probe(const CatalogueRow& row) {
    // Four listed inputs plus option bits 3 give 5 inputs and 3 outputs; the two extra ports
    // always read type 8. Code 100 is the first bus code, so it takes the only name, 'BusA'.
    // Eight-parameter rows also get "0" as parameter 7.
    return Dialog{.inCodes = "[-1 -7 100 2]", .outCodes = "[100 3]", .inWidths = "[1 2 3 4]",
                  .outWidths = "[5 6]", .busNames = "{'BusA'}", .sampleTime = "[0.001 0.0005]", .options = "3",
                  .extra = row.params == 8 ? "0" : ""};
}

// The registered id 40 is why a bus port reads back dtype 40 and not 100.
HostOptions knowsBusA() {
    HostOptions o;
    o.busTypes = {{"BusA", 40}};
    return o;
}

class Catalogue : public testing::TestWithParam<CatalogueRow> {};

// The expected list is built in the block's install order, because the vectors are compared
// element by element. The type-setting pair is appended last, and only for rows with rules.
TEST_P(Catalogue, MethodTable) {
    const CatalogueRow& row = GetParam();
    auto s = sized(row.name, probe(row), knowsBusA());
    std::vector<std::string> expected = {"mdlInitializeSizes", "mdlInitializeSampleTimes", "mdlOutputs"};
    if (row.update) expected.push_back("mdlUpdate");
    for (const char* m : {"mdlTerminate", "mdlRTW", "mdlGetTimeOfNextVarHit", "mdlZeroCrossings"}) {
        expected.push_back(m);
    }
    if (row.rules != Rules::None) {
        expected.push_back("mdlSetInputPortDataType");
        expected.push_back("mdlSetDefaultPortDataTypes");
    }
    EXPECT_EQ(s->installedMethods(), expected);
    EXPECT_EQ(s.state()["methods"], json(expected));
    EXPECT_EQ(s.state()["dimensionMethods"], false);

    // Flag 105 succeeds only on rows with update. 114, 115 and 126 are refused on every row, with
    // the name of the method the block does not install. 119, 104 and 107 succeed everywhere.
    EXPECT_EQ(s->method(105).errorStatus,
              row.update ? std::nullopt : std::optional<std::string>("Invalid flag encountered in simulink"));
    EXPECT_EQ(s->method(114).errorStatus, "Unexpected call to mdlSetOutputPortDataType");
    EXPECT_EQ(s->method(115).errorStatus, "Unexpected call to mdlSetInputPortWidth");
    EXPECT_EQ(s->method(126).errorStatus, "Unexpected call to mdlSetInputPortDimensionInfo");
    EXPECT_FALSE(s->method(119).errorStatus);
    EXPECT_FALSE(s->method(104).errorStatus);
    EXPECT_FALSE(s->method(107).errorStatus);
}

TEST_P(Catalogue, ParameterCountAndSizes) {
    const CatalogueRow& row = GetParam();
    auto s = sized(row.name, probe(row), knowsBusA());
    EXPECT_FALSE(s.sizes.mexError);
    const auto v = s.sizes.sizes().value();
    EXPECT_EQ(v[SZ_NUM_SFCN_PARAMS], row.params);
    EXPECT_EQ(v[SZ_NUM_INPUT_PORTS], 5);
    EXPECT_EQ(v[SZ_NUM_OUTPUT_PORTS], 3);
    EXPECT_EQ(v[SZ_NUM_SAMPLE_TIMES], 1);
    // 0x2002 is the 0x2000 a record carries even when the block sets nothing (see ParamCounts)
    // plus the options word 2 the block sets. The probe's option bits 3 do not show up in it.
    EXPECT_EQ(v[SZ_OPTIONS], 0x2002);
    // Every block reports this same record version; it is not derived from the row.
    EXPECT_EQ(v[SZ_RECORD_VERSION], 8480229);
    EXPECT_EQ(s.state()["notTunable"].size(), static_cast<size_t>(row.params));

    // Sample time from parameter 5.
    EXPECT_FALSE(s->method(101).errorStatus);
    EXPECT_EQ(s.state()["sampleTimes"], json::parse("[[0.001, 0.0005]]"));

    // One parameter too few or too many: the expected count alone.
    for (int given : {row.params - 1, row.params + 1}) {
        auto p = probe(row).params();
        while (p.size() < static_cast<size_t>(given)) p.push_back(lit("0"));
        // When padding added nothing, this resize drops entries instead.
        p.resize(static_cast<size_t>(given));
        auto wrong = sized(row.name, std::move(p), knowsBusA());
        const json st = wrong.state();
        EXPECT_EQ(st["sizes"][SZ_NUM_SFCN_PARAMS], row.params) << "given " << given;
        EXPECT_EQ(st["sizes"][SZ_NUM_INPUT_PORTS], 0) << "given " << given;
        EXPECT_EQ(st["sizes"][SZ_NUM_SAMPLE_TIMES], 0) << "given " << given;
    }
}

TEST_P(Catalogue, Variant) {
    const CatalogueRow& row = GetParam();
    auto s = sized(row.name, probe(row), knowsBusA());
    const json st = s.state();
    std::vector<json> inputs;
    for (const auto& p : st["inputs"]) inputs.push_back(p["dtype"]);
    std::vector<json> expected;
    switch (row.variant) {
        // Probe inputs are codes -1, -7, bus 100 and built-in 2, followed by the extra input,
        // which is always 8.
        case Variant::DynamicCode: expected = {-1, -1, 40, 2, 8}; break;
        case Variant::FixedCode: expected = {nullptr, nullptr, 40, 2, 8}; break;
        case Variant::AllDynamic: expected = {-1, -1, -1, -1, 8}; break;
    }
    EXPECT_EQ(inputs, expected);
    // Only the bus input carries busAsStruct. AllDynamic never makes a bus input, so the field
    // stays null there.
    EXPECT_EQ(st["inputs"][2]["busAsStruct"], row.variant == Variant::AllDynamic ? json(nullptr) : json(true));
    EXPECT_EQ(st["outputs"][0]["dtype"], 40);
    EXPECT_EQ(st["outputs"][0]["busName"], "BusA");
    EXPECT_EQ(st["outputs"][1]["dtype"], 3);
    EXPECT_EQ(st["outputs"][2]["dtype"], 8);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(st["inputs"][static_cast<size_t>(i)]["width"], i + 1);
}

TEST_P(Catalogue, RuleSet) {
    const CatalogueRow& row = GetParam();
    std::vector<int> taken;
    // A fresh record for each proposal keeps an accepted type from changing what the next proposal
    // sees on input 1.
    for (int proposal = 0; proposal <= 9; ++proposal) {
        auto s = sized(row.name, probe(row), knowsBusA());
        const CallResult r = s->method(113, 1, proposal);  // input 1 has code -7
        if (row.rules == Rules::None) {
            EXPECT_EQ(r.errorStatus, "Unexpected call to mdlSetInputPortDataType");
        } else if (!r.errorStatus) {
            taken.push_back(proposal);
        } else {
            EXPECT_EQ(r.errorStatus, "Invalid input or output port data type");
        }
    }
    // A further fresh record runs flag 132 with no proposal made. The expectations show what each
    // rule set fills in for input 0 (code -1) and input 1 (code -7).
    auto s = sized(row.name, probe(row), knowsBusA());
    const CallResult defaults = s->method(132);
    switch (row.rules) {
        case Rules::None:
            EXPECT_EQ(defaults.errorStatus, "Unexpected call to mdlSetDefaultPortDataTypes");
            break;
        case Rules::Unsigned:
            EXPECT_EQ(taken, (std::vector<int>{3, 5, 7}));
            EXPECT_EQ(s.input(0)["dtype"], 0);
            EXPECT_EQ(s.input(1)["dtype"], 7);
            break;
        case Rules::Integer:
            EXPECT_EQ(taken, (std::vector<int>{2, 3, 4, 5, 6, 7, 8}));
            EXPECT_EQ(s.input(0)["dtype"], 0);
            EXPECT_EQ(s.input(1)["dtype"], 7);
            break;
        case Rules::AllDynamic:
            EXPECT_EQ(taken, (std::vector<int>{3, 5}));
            EXPECT_EQ(s.input(0)["dtype"], 5);
            EXPECT_EQ(s.input(1)["dtype"], 5);
            break;
    }
}

// The same parameters go through the host's query with no record. The sizes must match the
// record's, and SZ_FLAGS carries the standalone record's port-count flag.
TEST_P(Catalogue, CommandLineQuery) {
    const CatalogueRow& row = GetParam();
    const auto params = probe(row).params();
    std::vector<const mxArray*> raw;
    for (const auto& a : params) raw.push_back(a.get());
    const CallResult r = host::commandLineSizes(block(row.name), raw);
    ASSERT_FALSE(r.mexError) << *r.mexError;
    const auto v = r.sizes().value();
    EXPECT_EQ(v[SZ_NUM_SFCN_PARAMS], row.params);
    EXPECT_EQ(v[SZ_NUM_INPUT_PORTS], 5);
    EXPECT_EQ(v[SZ_NUM_OUTPUT_PORTS], 3);
    EXPECT_EQ(v[SZ_OPTIONS], 0x2002);
    EXPECT_EQ(v[SZ_FLAGS], 2) << "the port-count flag of the standalone record";
}

// Instance names come from the row's name, so a duplicate name in the catalogue would clash.
INSTANTIATE_TEST_SUITE_P(Generic, Catalogue, testing::ValuesIn(kCatalogue),
                         [](const testing::TestParamInfo<CatalogueRow>& row) { return std::string(row.param.name); });

// --- ZEVK_TCC_PWM walk-through ----------------------------------------------------

const Dialog kExample{.inCodes = "[-7]", .outCodes = "[5]", .inWidths = "[1]", .outWidths = "[1]",
                      .busNames = "{}", .sampleTime = "0.001", .options = "1"};

// kExample lists one input with code -7 and option bits 1, so there are two inputs (the extra one
// of type 8) and one output of type 5. The options still read 8194, which is 0x2002.
TEST(GenericExample, TccPwmOnAHostRecord) {
    auto s = sized("ZEVK_TCC_PWM", kExample);
    const auto v = s.sizes.sizes().value();
    EXPECT_EQ(v[SZ_NUM_SFCN_PARAMS], 7);
    EXPECT_EQ(v[SZ_NUM_INPUT_PORTS], 2);
    EXPECT_EQ(v[SZ_NUM_OUTPUT_PORTS], 1);
    EXPECT_EQ(v[SZ_NUM_SAMPLE_TIMES], 1);
    EXPECT_EQ(v[SZ_OPTIONS], 8194);
    EXPECT_EQ(s.input(0)["dtype"], -1);
    EXPECT_EQ(s.input(0)["width"], 1);
    EXPECT_EQ(s.input(1)["dtype"], 8);
    EXPECT_EQ(s.output(0)["dtype"], 5);

    // Proposing SS_INT32 for input 0 is refused and leaves it open. SS_UINT16 is accepted, and the
    // input then reads 5.
    EXPECT_EQ(s->method(113, 0, SS_INT32).errorStatus, "Invalid input or output port data type");
    EXPECT_FALSE(s->method(113, 0, SS_UINT16).errorStatus);
    EXPECT_EQ(s.input(0)["dtype"], 5);
    // With input 0 already fixed by the accepted proposal, flag 132 has no input left to set.
    const CallResult defaults = s->method(132);
    EXPECT_TRUE(opsNamed(defaults, "ssSetInputPortDataType").empty()) << "nothing left open";
    EXPECT_FALSE(s->method(101).errorStatus);
    EXPECT_EQ(s.state()["sampleTimes"][0][0], 0.001);
    // Flags 104 and 107 succeed without touching the record.
    for (double flag : {104.0, 107.0}) {
        const CallResult r = s->method(flag);
        EXPECT_FALSE(r.errorStatus);
        EXPECT_TRUE(r.ops.empty());
    }
}

// The script repeats the record walk-through as seven steps. The rejected proposal in step 1
// leaves dtype -1, and step 2's accepted one sets 5.
TEST(GenericExample, TccPwmThroughAScript) {
    const auto file = std::filesystem::path(__FILE__).parent_path() / "scripts" / "tcc_pwm_example.json";
    const json out = cli::runScript(cli::readScript(file), ZEVK_TEST_MEX_DIR);
    const json& steps = out["steps"];
    ASSERT_EQ(steps.size(), 7u);
    EXPECT_EQ(steps[0]["sizesVector"][SZ_OPTIONS], 8194);
    EXPECT_EQ(steps[0]["record"]["inputs"][0]["dtype"], -1);
    EXPECT_EQ(steps[1]["error"], "Invalid input or output port data type");
    EXPECT_EQ(steps[1]["record"]["inputs"][0]["dtype"], -1);
    EXPECT_EQ(steps[2]["error"], nullptr);
    EXPECT_EQ(steps[2]["record"]["inputs"][0]["dtype"], 5);
    // The defaults step only reads parameter 0 and input 0's type; it makes no setter call,
    // matching the host-record case.
    EXPECT_EQ(steps[3]["ops"], json::parse(R"([["ssGetSFcnParam", 0], ["ssGetInputPortDataType", 0]])"));
    EXPECT_EQ(steps[4]["record"]["sampleTimes"][0][0], 0.001);
    for (size_t i : {size_t{5}, size_t{6}}) {
        EXPECT_EQ(steps[i]["ops"], json::array());
        EXPECT_EQ(steps[i]["error"], nullptr);
    }
}

}  // namespace
}  // namespace zevk::test
