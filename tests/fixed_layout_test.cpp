// The fixed-layout peripheral blocks through the loader: the member table as
// the host sees it (attributes and their order), the extra boolean ports, the
// data type and width entries taken as they stand, and the bad dialogs.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tests/support.h"

namespace zevk::test {
namespace {

using Ops = std::vector<std::pair<std::string, int64_t>>;  // port-level attribute ops, port filled in

// One row of the member table: the blocks that share a layout, how many dialog parameters they
// expect, the port ops each typed port gets after its width and data type, and the value they pass
// to ssSetOptions.
struct Member {
    std::vector<std::string> blocks;
    // Only ZEVK_ADC expects 5, the fifth being its output widths; the others expect 4.
    int params;
    Ops inputAttrs;   // after width and data type, for every typed input
    Ops outputAttrs;  // after width and data type, for every typed output
    // Compared with the ssSetOptions write as it stands; the sizes vector holds it with 0x2000
    // ORed in.
    int64_t options;
};

// What every typed input gets after width and data type: direct
// feedthrough, the optimisation option, overwritable and, for some members,
// real, accepts expression and required contiguous.
Ops inputAttrs(int feedthrough, int optim, bool realExprContiguous = false) {
    // The order of these pairs is the order the ops must appear in, since the tests compare whole
    // op lists.
    Ops attrs = {{"ssSetInputPortDirectFeedThrough", feedthrough},
                 {"ssSetInputPortOptimOpts", optim},
                 {"ssSetInputPortOverWritable", 1}};
    // The three extra ops go after overwritable, never before it.
    if (realExprContiguous) {
        attrs.insert(attrs.end(), {{"ssSetInputPortComplexSignal", 0},
                                   {"ssSetInputPortAcceptExprInRTW", 1},
                                   {"ssSetInputPortRequiredContiguous", 1}});
    }
    return attrs;
}

// The member table, for a dialog with typed outputs.
const std::vector<Member>& members() {
    // Built once on first call, so every test walks the same rows in the same order.
    static const std::vector<Member> table = {
        {{"ZEVK_OC_SW", "ZEVK_IC", "ZEVK_QDEC_QORx"}, 4, inputAttrs(1, 2), {{"ssSetOutputPortOptimOpts", 2}}, 2},
        {{"ZEVK_Digital_Input", "ZEVK_Digital_Output_Read"},
         4,
         inputAttrs(1, 1),
         {{"ssSetOutputPortComplexSignal", 0},
          {"ssSetOutputPortOptimOpts", 1},
          {"ssSetOutputPortOutputExprInRTW", 1}},
         2},
        {{"ZEVK_ADC"}, 5, inputAttrs(1, 2), {{"ssSetOutputPortOptimOpts", 0}}, 2},
        {{"ZEVK_Digital_Output_Write"}, 4, inputAttrs(1, 1, true), {{"ssSetOutputPortOptimOpts", 1}}, 0x2001006},
        // With outputs listed its inputs lose direct feedthrough.
        {{"ZEVK_Digital_Output"}, 4, inputAttrs(0, 2, true), {{"ssSetOutputPortOptimOpts", 1}}, 0x2001006},
    };
    return table;
}

// The widths entry is appended only for a five-parameter member, so dialog(5, {"0.01", "[3 5]",
// "[7 4]", "3"}) ends with "[4 1]", while dialog(4, ...) keeps the four entries given.
std::vector<std::string_view> dialog(int params, std::initializer_list<std::string_view> first4,
                                     std::string_view widths = "[4 1]") {
    std::vector<std::string_view> d(first4);
    if (params == 5) d.push_back(widths);
    return d;
}

// Each string goes through lit into a host array before sizing, in the order given.
Sized sizedWith(const std::string& name, const std::vector<std::string_view>& params, HostOptions options = {}) {
    std::vector<ArrayPtr> arrays;
    for (auto p : params) arrays.push_back(lit(p));
    return sized(name, std::move(arrays), std::move(options));
}

// What the block did to the record, leaving out reads and the glue's own ops.
json writes(const CallResult& r) {
    // A copy that keeps the recorded ops in order; r.ops itself is left as it is.
    json out = json::array();
    for (const auto& op : r.ops) {
        const std::string name = op[0];
        // rfind from position 0 is a prefix test, so any op whose name starts with ssGet is
        // dropped, not only one exact name.
        if (name.rfind("ssGet", 0) == 0 || name == "request") continue;
        out.push_back(op);
    }
    return out;
}

// The dialog lists typed inputs 3 and 5, typed outputs 7 and 4, and options 3, which per the cases
// further down adds one extra input and one extra output of type 8 as port 2.
TEST(FixedLayout, MemberTableInOperationOrder) {
    for (const Member& m : members()) {
        for (const std::string& name : m.blocks) {
            // ASSERT_FALSE ends only this test on a load error; the rest of the loop is skipped.
            auto s = sizedWith(name, dialog(m.params, {"0.01", "[3 5]", "[7 4]", "3"}));
            ASSERT_FALSE(s.sizes.mexError) << name;
            // The expected writes start with the parameter count, then each parameter index marked
            // not tunable.
            json expected = json::array({json({"ssSetNumSFcnParams", m.params})});
            for (int i = 0; i < m.params; ++i) expected.push_back({"ssSetSFcnParamNotTunable", i});
            expected.push_back({"ssSetNumInputPorts", 3});
            const int inTypes[] = {3, 5};
            for (int k = 0; k < 2; ++k) {
                // Typed ports set width before data type, then the member's own ops with the port
                // number put in the middle.
                expected.push_back({"ssSetInputPortWidth", k, 1});
                expected.push_back({"ssSetInputPortDataType", k, inTypes[k]});
                for (const auto& [op, value] : m.inputAttrs) expected.push_back({op, k, value});
            }
            // The extra input sets data type before width, the reverse of the typed ports, and
            // gets only direct feedthrough.
            expected.push_back({"ssSetInputPortDataType", 2, 8});
            expected.push_back({"ssSetInputPortWidth", 2, 1});
            expected.push_back({"ssSetInputPortDirectFeedThrough", 2, 1});
            expected.push_back({"ssSetNumOutputPorts", 3});
            const int outTypes[] = {7, 4};
            // Only ADC reads widths; with "[4 1]" its first output is 4 wide, while every other
            // member uses width 1.
            const int outWidths[] = {m.params == 5 ? 4 : 1, 1};
            for (int k = 0; k < 2; ++k) {
                expected.push_back({"ssSetOutputPortWidth", k, outWidths[k]});
                expected.push_back({"ssSetOutputPortDataType", k, outTypes[k]});
                for (const auto& [op, value] : m.outputAttrs) expected.push_back({op, k, value});
            }
            expected.push_back({"ssSetOutputPortDataType", 2, 8});
            expected.push_back({"ssSetOutputPortWidth", 2, 1});
            expected.push_back({"ssSetNumSampleTimes", 1});
            expected.push_back({"ssSetOptions", m.options});
            EXPECT_EQ(writes(s.sizes), expected) << name;

            // Falls back to 40 zeros so the indexing below cannot run past the end when no sizes
            // came back.
            auto v = s.sizes.sizes().value_or(std::vector<double>(40));
            EXPECT_EQ(v[SZ_NUM_SFCN_PARAMS], m.params) << name;
            // For options 2 this is 0x2002, the value the command-line query in
            // InputCaptureDialogs shows.
            EXPECT_EQ(v[SZ_OPTIONS], double(m.options | 0x2000)) << name;
            EXPECT_EQ(v[SZ_RECORD_VERSION], 8480229) << name;
            json notTunable = json::array();
            for (int i = 0; i < m.params; ++i) notTunable.push_back(i);
            // notTunable must list 0 to params-1, one entry for each ssSetSFcnParamNotTunable
            // write.
            EXPECT_EQ(s.state()["notTunable"], notTunable) << name;
        }
    }
}

// Every member registers the same methods and rejects the same port-propagation calls.
TEST(FixedLayout, MethodTableAndSampleTime) {
    const json methods = {"mdlInitializeSizes", "mdlInitializeSampleTimes", "mdlOutputs", "mdlUpdate", "mdlTerminate",
                          "mdlRTW", "mdlGetTimeOfNextVarHit", "mdlZeroCrossings"};
    for (const Member& m : members()) {
        for (const std::string& name : m.blocks) {
            auto s = sizedWith(name, dialog(m.params, {"[0.01 0.002]", "3", "7", "0"}));
            EXPECT_EQ(s.state()["methods"], methods) << name;
            EXPECT_FALSE(s.state()["dimensionMethods"]) << name;
            EXPECT_FALSE(s->method(105).errorStatus) << name;
            // The numbered calls whose error text names the method must fail with that exact
            // message.
            EXPECT_EQ(s->method(113, 0, 3).errorStatus.value_or(""), "Unexpected call to mdlSetInputPortDataType");
            EXPECT_EQ(s->method(132).errorStatus.value_or(""), "Unexpected call to mdlSetDefaultPortDataTypes");
            EXPECT_EQ(s->method(115, 0, 1).errorStatus.value_or(""), "Unexpected call to mdlSetInputPortWidth");
            EXPECT_FALSE(s->method(101).errorStatus) << name;
            // Checked after method 101 has run.
            EXPECT_EQ(s.state()["sampleTimes"], json::array({json::array({0.01, 0.002})})) << name;
        }
    }
}

TEST(FixedLayout, InputCaptureDialogs) {
    // The sizes of the usual dialog, as a command-line caller sees them.
    auto v = sizesVector("ZEVK_IC", {"0.01", "[3 5]", "7", "3"});
    // The command-line result is always the full 40-entry vector.
    ASSERT_EQ(v.size(), 40u);
    // Two outputs: the single typed output 7 plus the extra boolean output that options 3 adds.
    expectSizes(v, {{SZ_NUM_INPUT_PORTS, 3},
                    {SZ_NUM_OUTPUT_PORTS, 2},
                    {SZ_NUM_SAMPLE_TIMES, 1},
                    {SZ_NUM_SFCN_PARAMS, 4},
                    {SZ_OPTIONS, 0x2002}});

    struct Case {
        std::vector<std::string_view> params;
        json inputTypes, outputTypes;
    };
    // The options entry acts like bit flags: 1 adds only the extra input, 2.9 truncates to 2 and
    // adds only the extra output, 3 and -1 add both, 0 and 4 add neither.
    const std::vector<Case> cases = {
        {{"0.01", "[3 5]", "7", "3"}, {3, 5, 8}, {7, 8}},
        {{"0.01", "[3 5]", "7", "0"}, {3, 5}, {7}},
        {{"0.01", "[]", "[]", "1"}, {8}, json::array()},
        {{"0.01", "[3 5]", "7", "2.9"}, {3, 5}, {7, 8}},
        {{"0.01", "[3 5]", "7", "4"}, {3, 5}, {7}},
        {{"0.01", "[3 5]", "7", "-1"}, {3, 5, 8}, {7, 8}},
        {{"0.01", "[3; 5]", "[7 6; 1 2]", "0"}, {3, 5}, {7, 1, 6, 2}},
        {{"0.01", "int8([3 5])", "logical(1)", "uint8(1)"}, {3, 5, 8}, {1}},
        {{"0.01", "'ab'", "[]", "0"}, {97, 98}, json::array()},
        // Arrays with no numbers in them list no ports; nothing is read from them.
        {{"0.01", "{3, 5}", "{7}", "{3}"}, json::array(), json::array()},
    };
    for (const auto& c : cases) {
        auto s = sizedWith("ZEVK_IC", c.params);
        const json state = s.state();
        json in = json::array(), out = json::array();
        for (const auto& p : state["inputs"]) in.push_back(p["dtype"]);
        for (const auto& p : state["outputs"]) out.push_back(p["dtype"]);
        EXPECT_EQ(in, c.inputTypes) << json(c.params).dump();
        EXPECT_EQ(out, c.outputTypes) << json(c.params).dump();
        // Whatever the port lists, the block still declares one sample time.
        EXPECT_EQ(state["sizes"][SZ_NUM_SAMPLE_TIMES], 1);
    }
}

TEST(FixedLayout, DataTypeEntriesAreStoredAsGiven) {
    struct Case {
        const char* entry;
        int64_t id;
    };
    // Fractions truncate toward zero (6.7 becomes 6, -0.9 becomes 0), and anything outside int32
    // or not finite becomes INT32_MIN.
    const std::vector<Case> cases = {
        {"6.7", 6},         {"-1", -1},         {"-7", -7},        {"105", 105},       {"-0.9", 0},
        {"8.9", 8},         {"2^31 - 1", INT32_MAX}, {"-2^31", INT32_MIN},
        // Out of the 32-bit range: the most negative id, never undefined.
        {"2^31", INT32_MIN}, {"2^31 + 5", INT32_MIN}, {"-2^31 - 1", INT32_MIN}, {"1e300", INT32_MIN},
        {"NaN", INT32_MIN},  {"-Inf", INT32_MIN},
    };
    for (const auto& c : cases) {
        for (const char* name : {"ZEVK_QDEC_QORx", "ZEVK_Digital_Output_Write"}) {
            // Options 0 adds no extra ports, so port 0 on each side is the typed port that carries
            // the entry.
            auto s = sizedWith(name, {"0.01", c.entry, c.entry, "0"});
            EXPECT_EQ(s.input(0)["dtype"], c.id) << name << " " << c.entry;
            EXPECT_EQ(s.output(0)["dtype"], c.id) << name << " " << c.entry;
        }
    }
}

TEST(FixedLayout, DigitalOutputFeedthroughFollowsTheOutputList) {
    struct Case {
        const char* outputs;
        const char* options;
        int feedthrough, optim;
    };
    // Listing any typed output turns the typed inputs' feedthrough from 1 to 0 and their optim
    // from 1 to 2; the output that options 3 adds does not count.
    const std::vector<Case> cases = {
        {"[]", "1", 1, 1},
        {"[]", "3", 1, 1},  // the extra output is not a listed output
        {"8", "1", 0, 2},
        {"[8 8]", "3", 0, 2},
    };
    for (const auto& c : cases) {
        // Both options values set the extra-input bit, so ports 0 and 1 are typed and port 2 is
        // the extra input.
        auto s = sizedWith("ZEVK_Digital_Output", {"0.01", "[8 3]", c.outputs, c.options});
        for (size_t k : {size_t{0}, size_t{1}}) {
            EXPECT_EQ(s.input(k)["feedthrough"], c.feedthrough) << c.outputs << " input " << k;
            EXPECT_EQ(s.input(k)["optim"], c.optim) << c.outputs << " input " << k;
            EXPECT_EQ(s.input(k)["contiguous"], 1);
        }
        EXPECT_EQ(s.input(2)["feedthrough"], 1) << c.outputs << ": the extra input keeps direct feedthrough";
        // The extra input never gets the optimisation option, whatever happens to the typed ones.
        EXPECT_TRUE(s.input(2)["optim"].is_null()) << c.outputs;
    }
    // Digital_Output_Write has no such rule.
    auto w = sizedWith("ZEVK_Digital_Output_Write", {"0.01", "8", "8", "0"});
    // With a listed output 8, Digital_Output_Write keeps feedthrough 1 and optim 1.
    EXPECT_EQ(w.input(0)["feedthrough"], 1);
    EXPECT_EQ(w.input(0)["optim"], 1);
}

TEST(FixedLayout, ExtraBooleanPortsCarryNoMemberAttribute) {
    for (const Member& m : members()) {
        const std::string& name = m.blocks.front();
        // Empty type lists and options 3 leave the extra ports as port 0 on each side; ADC also
        // gets empty widths.
        auto s = sizedWith(name, dialog(m.params, {"0.01", "[]", "[]", "3"}, "[]"));
        SCOPED_TRACE(name);
        json in = s.input(0);
        expectExtraInput(in);
        for (const char* attr : {"optim", "overwritable", "complex", "acceptExpr", "contiguous"}) {
            EXPECT_TRUE(in[attr].is_null()) << name << " extra input " << attr;
        }
        json out = s.output(0);
        expectExtraOutput(out);
        for (const char* attr : {"optim", "complex", "outputExpr"}) {
            EXPECT_TRUE(out[attr].is_null()) << name << " extra output " << attr;
        }
    }
    // Beside typed ports that do carry them.
    auto d = sizedWith("ZEVK_Digital_Input", {"0.01", "1", "1", "2"});
    EXPECT_EQ(d.output(0)["complex"], 0);
    EXPECT_EQ(d.output(0)["outputExpr"], 1);
    EXPECT_TRUE(d.output(1)["complex"].is_null());
    EXPECT_TRUE(d.output(1)["outputExpr"].is_null());
}

TEST(FixedLayout, AdcWidthsAreOnlyTruncated) {
    struct Case {
        const char* types;
        const char* widths;
        json expected;
    };
    // Widths truncate toward zero (2.7 becomes 2), negatives are kept, entries past the output
    // count are ignored, and a cell array counts as no widths.
    const std::vector<Case> cases = {
        {"[5 5]", "[4 1]", {4, 1}},
        {"[5 5 5 5]", "[0 -3 2.7 -1]", {0, -3, 2, -1}},
        {"[5 5]", "[4 1 9]", {4, 1}},
        // Fewer widths than outputs: the rest are dynamically sized.
        {"[5 5 5]", "[4]", {4, -1, -1}},
        {"[5 5]", "[]", {-1, -1}},
        {"[5 5]", "{4, 1}", {-1, -1}},
    };
    for (const auto& c : cases) {
        // No typed inputs, and options 2 adds the extra output whose width 1 ends each expected
        // list.
        auto s = sizedWith("ZEVK_ADC", {"0.01", "[]", c.types, "2", c.widths});
        const json state = s.state();
        json widths = json::array();
        for (const auto& p : state["outputs"]) widths.push_back(p["width"]);
        json expected = c.expected;
        expected.push_back(1);  // the extra boolean output
        EXPECT_EQ(widths, expected) << c.widths;
        EXPECT_EQ(s.output(0)["dtype"], 5);
        EXPECT_EQ(s.output(0)["optim"], 0);
    }
}

TEST(FixedLayout, WrongParameterCountDeclaresOnlyTheCount) {
    for (const Member& m : members()) {
        for (const std::string& name : m.blocks) {
            for (int given : {0, m.params - 1, m.params + 1}) {
                // Zero, one too few or one too many parameters, each of them the literal "1".
                std::vector<std::string_view> params(static_cast<size_t>(given), "1");
                auto s = sizedWith(name, params);
                // A wrong count still declares the expected count, then stops before any port or
                // sample time.
                EXPECT_EQ(writes(s.sizes), json::array({json({"ssSetNumSFcnParams", m.params})}))
                    << name << " given " << given;
                auto v = s.sizes.sizes().value_or(std::vector<double>(40));
                EXPECT_EQ(v[SZ_NUM_SFCN_PARAMS], m.params);
                EXPECT_EQ(v[SZ_NUM_OUTPUT_PORTS] + v[SZ_NUM_INPUT_PORTS] + v[SZ_NUM_SAMPLE_TIMES], 0) << name;
                // Only the 0x2000 part shows; the member's own options word is never written.
                EXPECT_EQ(v[SZ_OPTIONS], 0x2000) << name;
            }
        }
    }
}

TEST(FixedLayout, RefusedPortCountEndsTheMethod) {
    HostOptions noInputs;
    noInputs.refuseInputPorts = true;
    // Types "[3 5]" with options 3 give three inputs, and "7" gives two outputs, so the refused
    // counts are 3 and 2.
    auto a = sizedWith("ZEVK_ADC", {"0.01", "[3 5]", "7", "3", "2"}, noInputs);
    json w = writes(a.sizes);
    // The refused count is the last write; nothing about the ports follows it.
    EXPECT_EQ(w.back(), json({"ssSetNumInputPorts", 3}));

    HostOptions noOutputs;
    noOutputs.refuseOutputPorts = true;
    auto b = sizedWith("ZEVK_ADC", {"0.01", "[3 5]", "7", "3", "2"}, noOutputs);
    w = writes(b.sizes);
    EXPECT_EQ(w.back(), json({"ssSetNumOutputPorts", 2}));
    // Inputs declared before the output count was refused are not rolled back.
    EXPECT_EQ(b.state()["inputs"].size(), 3u) << "inputs declared before the refusal stay";
    EXPECT_EQ(b.state()["sizes"][SZ_NUM_SAMPLE_TIMES], 0);
    EXPECT_EQ(b.state()["sizes"][SZ_OPTIONS], 0x2000) << "no options word of the block's";
}

TEST(FixedLayout, ListsLongerThan255EntriesAreNotCut) {
    // 300 entries, past 255, with a different type at the last index so truncation would be seen.
    std::vector<double> types(300, 6.0);
    types[299] = 3;
    std::vector<double> widths(300, 2.0);
    std::vector<ArrayPtr> params;
    params.push_back(lit("0.01"));
    params.push_back(host::makeDouble(types));
    params.push_back(host::makeDouble(types));
    params.push_back(lit("3"));
    params.push_back(host::makeDouble(widths));
    auto s = sized("ZEVK_ADC", std::move(params));
    const json state = s.state();
    // 300 typed ports plus the extra one at index 300 on each side.
    ASSERT_EQ(state["inputs"].size(), 301u);
    ASSERT_EQ(state["outputs"].size(), 301u);
    EXPECT_EQ(state["inputs"][299]["dtype"], 3);
    expectExtraInput(state["inputs"][300]);
    EXPECT_EQ(state["outputs"][299]["width"], 2);
    expectExtraOutput(state["outputs"][300]);
    EXPECT_EQ(state["sizes"][SZ_NUM_SAMPLE_TIMES], 1);

    // A count beyond what the host holds is refused by the host, and the method stops there.
    auto huge = host::makeArray(mxDOUBLE_CLASS, {1, (1u << 20) + 1});
    // The second parameter has (1 << 20) + 1 entries; with options 0 that is exactly the input
    // count asked for.
    std::vector<ArrayPtr> big;
    big.push_back(lit("0.01"));
    big.push_back(std::move(huge));
    big.push_back(lit("7"));
    big.push_back(lit("0"));
    auto t = sized("ZEVK_IC", std::move(big));
    // The host refuses this count, the method writes nothing after it, and no input is recorded.
    EXPECT_EQ(writes(t.sizes).back(), json({"ssSetNumInputPorts", (1 << 20) + 1}));
    EXPECT_TRUE(t.state()["inputs"].empty());
}

TEST(FixedLayout, CommandLineQueryOnTheStandaloneRecord) {
    // Two typed inputs plus the extra one from options 1 make three; the empty output list gives
    // none.
    auto v = sizesVector("ZEVK_Digital_Output_Write", {"0.01", "[8 8]", "[]", "1"});
    ASSERT_EQ(v.size(), 40u);
    expectSizes(v,
                {{SZ_NUM_INPUT_PORTS, 3}, {SZ_NUM_OUTPUT_PORTS, 0}, {SZ_OPTIONS, 0x2001006 | 0x2000}, {SZ_FLAGS, 2}});

    // The 32-bit build's 2-row pointer argument is no pointer to this build.
    Record record(block("ZEVK_QDEC_QORx"), lits({"0.01", "[3 5]", "7", "3"}));
    // Keeps only the low 32 bits of the record's address, as a signed value.
    const auto low = static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(record.raw())));
    // A 2-row double array, shaped like the 32-bit build's pointer argument, holding that value
    // and 5200229.
    auto pointer = host::makeDouble({double(low), 5200229}, 2);
    auto p = lits({"[]", "0", "0.01", "[3 5]", "7", "3"});
    // Eight right-hand arguments, the second being the pointer-shaped array and the last four the
    // dialog; the sizes must come from the standalone record, not from the one whose address was
    // passed.
    CallResult r = record.mex(1, {p[0].get(), pointer.get(), p[0].get(), p[1].get(), p[2].get(), p[3].get(),
                                  p[4].get(), p[5].get()});
    ASSERT_TRUE(r.sizes());
    EXPECT_EQ(r.sizes()->size(), 40u);
    EXPECT_EQ((*r.sizes())[SZ_NUM_INPUT_PORTS], 3) << "the standalone record ran the block";
    EXPECT_EQ((*r.sizes())[SZ_RECORD_VERSION], 8480229);
    // No op was recorded and no method was registered on the record the array points at.
    EXPECT_TRUE(r.ops.empty()) << "the host's record was not touched";
    EXPECT_TRUE(record.toJson()["methods"].empty());
}

}  // namespace
}  // namespace zevk::test
