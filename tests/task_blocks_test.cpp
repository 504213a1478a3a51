// The interrupt and idle-task blocks through the loader: the asynchronous
// attributes their dialog selects, the host flag bits of their two methods,
// their own sample-time method, and what a host without the generic entry
// or refusing ports still gets.
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/support.h"

namespace zevk::test {
namespace {

// Error status the interrupt block reports for a refused timing source. In the rows below,
// settings that truncate to 1, 2 or 3 are accepted, and 0, 4, -1.5, NaN and an empty matrix get
// this status.
const char kTimingSource[] = "Invalid setting for timing source for asynchronous subsystem (interrupt block)";

// The nine interrupt parameters with 4 to 8 given; 0 to 3 are never read.
std::vector<ArrayPtr> interruptParams(std::string_view timerSize, std::string_view options,
                                      std::string_view source, std::string_view resolution,
                                      std::string_view priority) {
    // Positions 4 to 8 carry the timer size, options selector, timing source, timer resolution and
    // priority, so every dialog has the nine parameters the block declares. The four leading zeros
    // only fill positions 0 to 3.
    return lits({"0", "0", "0", "0", timerSize, options, source, resolution, priority});
}

// Codes of the generic requests a call made, in order.
std::vector<int> requestCodes(const CallResult& r) {
    std::vector<int> codes;
    // Ops are JSON arrays of the form [name, code, ...], as the priority test's expected
    // ["request", 54, 1, [priority]] shows, so element 1 is the request code.
    for (const json& op : opsNamed(r, "request")) {
        // Requests with code 280 are dropped, so the expected lists below hold only the other
        // codes, in call order.
        if (op[1] != 280) codes.push_back(op[1].get<int>());
    }
    return codes;
}

// One dialog case holds the timer size, timing source and resolution strings, and the request
// codes expected after filtering. It also holds the expected async fields, with null where a field
// must stay unset, and refused marks a row whose sizes call must end with kTimingSource.
struct TimingRow {
    std::string_view timerSize, source, resolution;
    std::vector<int> requests;
    json timeSource, resolutionSeen, timerDataType;
    bool refused;
};

// Source 1 gives requests 88, 94, 54 and time source 0 with no resolution. Sources 2 and 3 add
// request 53, time source 1 and the resolution's first element. The timer data type is 7 only for
// a timer size of exactly 32, so 31.9 and 32.5 give 5. A refused source makes only request 54.
TEST(Interrupt, TimingSourceSelectsTheTimerRequests) {
    const std::vector<TimingRow> rows = {
        {"32", "1", "0.5", {88, 94, 54}, 0, nullptr, -1, false},
        {"32", "2", "0.000001", {88, 53, 94, 54}, 1, 0.000001, 7, false},
        {"16", "3", "0.25", {88, 53, 94, 54}, 1, 0.25, 5, false},
        // Truncated toward zero before the choice; the timer size compares exactly.
        {"32", "2.9", "0", {88, 53, 94, 54}, 1, 0, 7, false},
        {"31.9", "3", "0.1", {88, 53, 94, 54}, 1, 0.1, 5, false},
        {"32.5", "2", "0.1", {88, 53, 94, 54}, 1, 0.1, 5, false},
        {"32", "1.9", "0.1", {88, 94, 54}, 0, nullptr, -1, false},
        {"32", "0", "0.1", {54}, nullptr, nullptr, nullptr, true},
        {"32", "4", "0.1", {54}, nullptr, nullptr, nullptr, true},
        {"32", "-1.5", "0.1", {54}, nullptr, nullptr, nullptr, true},
        {"32", "NaN", "0.1", {54}, nullptr, nullptr, nullptr, true},
        {"32", "[]", "0.1", {54}, nullptr, nullptr, nullptr, true},
        // Only the first element is the setting.
        {"32", "[2 1]", "[0.5 9]", {88, 53, 94, 54}, 1, 0.5, 7, false},
    };
    for (const TimingRow& row : rows) {
        // The label names source and timer size, so a failing expectation points at its row.
        const std::string label = std::string(row.source) + " / " + std::string(row.timerSize);
        // Options "1" and priority "3" are fixed, so every row expects the options word 0x10002022
        // and the priorities [-300].
        auto s = sized("ZEVK_Interrupt", interruptParams(row.timerSize, "1", row.source, row.resolution, "3"));
        EXPECT_EQ(requestCodes(s.sizes), row.requests) << label;
        const json async = s.state()["async"];
        EXPECT_EQ(async["timeSource"], row.timeSource) << label;
        EXPECT_EQ(async["resolution"], row.resolutionSeen) << label;
        EXPECT_EQ(async["timerDataType"], row.timerDataType) << label;
        // A refused source still declares the priority and the options word.
        EXPECT_EQ(async["priorities"], json({-300})) << label;
        EXPECT_EQ(s.state()["sizes"][SZ_OPTIONS], 0x10002022u) << label;
        // value_or("") turns an absent status into an empty string, so accepted rows compare
        // against "".
        EXPECT_EQ(s.sizes.errorStatus.value_or(""), row.refused ? kTimingSource : "") << label;
    }
}

TEST(Interrupt, PriorityIsMinusHundredTimesTheParameterTruncated) {
    const std::vector<std::pair<std::string_view, int32_t>> rows = {
        {"3", -300}, {"0.015", -1}, {"-2", 200}, {"0", 0}, {"-0.009", 0}, {"21474836.47", -2147483647},
        // Out of range or NaN: the truncation helper's defined answer.
        {"NaN", INT32_MIN}, {"1e300", INT32_MIN}, {"-2^40", INT32_MIN}, {"Inf", INT32_MIN}, {"[]", 0},
    };
    for (const auto& [param, priority] : rows) {
        auto s = sized("ZEVK_Interrupt", interruptParams("32", "1", "1", "0", param));
        EXPECT_EQ(s.state()["async"]["priorities"], json({priority})) << param;
        const auto requests = opsNamed(s.sizes, "request");
        // The ASSERT ends the row before back() could be taken on an empty list.
        ASSERT_FALSE(requests.empty());
        // The last request is 54, with a count of 1 and the same one-element priority list the
        // async state holds.
        EXPECT_EQ(requests.back(), json({"request", 54, 1, {priority}})) << param;
    }
}

// Only a selector equal to exactly 1 gives 0x10000022; 0, 2, 1.0000001 and NaN all give 98. A
// matrix is read by its first element, so [1 0] counts as 1.
TEST(Interrupt, OptionsSelectorComparesExactlyWithOne) {
    for (const auto& [param, options] : std::vector<std::pair<std::string_view, uint32_t>>{
             {"1", 0x10000022u}, {"0", 98u}, {"2", 98u}, {"1.0000001", 98u}, {"[1 0]", 0x10000022u}, {"NaN", 98u}}) {
        auto s = sized("ZEVK_Interrupt", interruptParams("32", param, "1", "0", "1"));
        const auto set = opsNamed(s.sizes, "ssSetOptions");
        // The block sets its options exactly once per sizes call.
        ASSERT_EQ(set.size(), 1u) << param;
        EXPECT_EQ(set[0][1], options) << param;
        // The glue adds its own bit to what the block declared.
        EXPECT_EQ(s.state()["sizes"][SZ_OPTIONS], options | 0x2000u) << param;
        // Both the recorded state and the sizes vector the call returned must carry the added
        // 0x2000 bit; with selector 1 that makes 0x10002022.
        EXPECT_EQ(s.sizes.sizes().value()[SZ_OPTIONS], options | 0x2000u) << param;
    }
}

TEST(Interrupt, CountsPortsAndSizesFlags) {
    // With timing source 2 the block declares nine non-tunable parameters, no inputs, one output
    // of width 1 and data type 9, and one sample time. It also declares one IWork and one PWork
    // entry, and no states, modes or zero crossings.
    auto s = sized("ZEVK_Interrupt", interruptParams("32", "1", "2", "0.001", "1"));
    const json state = s.state();
    const json& sizes = state["sizes"];
    EXPECT_EQ(sizes[SZ_NUM_SFCN_PARAMS], 9);
    EXPECT_EQ(state["notTunable"], json({0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(sizes[SZ_NUM_INPUT_PORTS], 0);
    EXPECT_EQ(sizes[SZ_NUM_OUTPUT_PORTS], 1);
    EXPECT_EQ(s.output(0)["width"], 1);
    EXPECT_EQ(s.output(0)["dtype"], 9);
    EXPECT_EQ(sizes[SZ_NUM_SAMPLE_TIMES], 1);
    expectSizes(sizes, {{SZ_NUM_CONT_STATES, 0},
                        {SZ_NUM_DISC_STATES, 0},
                        {SZ_NUM_IWORK, 1},
                        {SZ_NUM_RWORK, 0},
                        {SZ_NUM_PWORK, 1},
                        {SZ_NUM_NONSAMPLED_ZCS, 0},
                        {SZ_NUM_MODES, 0}});
    // Each state count is set by one explicit call, even though both counts are zero.
    EXPECT_EQ(opsNamed(s.sizes, "ssSetNumContStates").size(), 1u);
    EXPECT_EQ(opsNamed(s.sizes, "ssSetNumDiscStates").size(), 1u);
    // The sizes call leaves only bit 20 of the flags word set.
    EXPECT_EQ(sizes[SZ_FLAGS], 1u << 20);
    // Nothing before the sample-time call.
    EXPECT_EQ(state["sampleTimes"], json::array());
    EXPECT_EQ(state["callSystemOutputs"], json::array());
}

// Each method replaces only its own bits of the flags word.
TEST(TaskBlocks, SizesFlagBitsOfBothMethods) {
    for (const char* name : {"ZEVK_Interrupt", "ZEVK_IdleTask"}) {
        const bool interrupt = std::string(name) == "ZEVK_Interrupt";
        // A Record is built directly instead of through sized, so the flags word can be preset
        // before the sizes query runs.
        Record record(block(name), interrupt ? interruptParams("32", "1", "1", "0", "1") : lits({"1", "2", "3", "4"}));
        // -1 sets every bit. Afterwards the sizes method must have cleared bits 19, 21 and 22 and
        // kept bit 20, leaving all other bits untouched.
        record.raw()->sizes[SZ_FLAGS] = -1;
        record.sizesQuery();
        // All ones with bits 19, 21 and 22 cleared, that is 0xFF97FFFF.
        const uint32_t allButSizesBits = 0xFFFFFFFFu & ~((1u << 19) | (1u << 21) | (1u << 22));
        EXPECT_EQ(static_cast<uint32_t>(record.raw()->sizes[SZ_FLAGS]), allButSizesBits) << name;

        record.raw()->sizes[SZ_FLAGS] = 0;
        // Method 101 is the sample-time method; starting from zero it leaves only bit 11 set.
        CallResult times = record.method(101);
        EXPECT_FALSE(times.errorStatus) << name;
        EXPECT_EQ(static_cast<uint32_t>(record.raw()->sizes[SZ_FLAGS]), 1u << 11) << name;
        // Starting from all ones it clears only bit 12, so the method owns bits 11 and 12 and
        // writes 1 and 0 to them.
        record.raw()->sizes[SZ_FLAGS] = -1;
        record.method(101);
        EXPECT_EQ(static_cast<uint32_t>(record.raw()->sizes[SZ_FLAGS]), 0xFFFFFFFFu & ~(1u << 12)) << name;
    }
}

TEST(TaskBlocks, OwnSampleTimeMethodDeclaresTheCallSystemOutput) {
    // For either block, method 101 records one sample-time entry of -1 and 1 and marks output 0 as
    // a call-system output.
    for (const char* name : {"ZEVK_Interrupt", "ZEVK_IdleTask"}) {
        auto s = std::string(name) == "ZEVK_Interrupt" ? sized(name, interruptParams("32", "1", "1", "0", "1"))
                                                       : sized(name, {"0.01", "[]", "[1 2]", "'x'"});
        CallResult r = s->method(101);
        EXPECT_FALSE(r.errorStatus) << name;
        EXPECT_EQ(s.state()["sampleTimes"], json({{-1, 1}})) << name;
        EXPECT_EQ(s.state()["callSystemOutputs"], json({0})) << name;
        // No parameter is read for it, unlike the shared method.
        EXPECT_TRUE(opsNamed(r, "ssGetSFcnParam").empty()) << name;
        // The recorded method list must match these eight names in this order.
        EXPECT_EQ(s.state()["methods"],
                  json({"mdlInitializeSizes", "mdlInitializeSampleTimes", "mdlOutputs", "mdlUpdate", "mdlTerminate",
                        "mdlRTW", "mdlGetTimeOfNextVarHit", "mdlZeroCrossings"}))
            << name;
        // Method 105 is answered without error, while 113 is refused with the unexpected-call
        // status, as neither block has an input port.
        EXPECT_FALSE(s->method(105).errorStatus) << name;
        EXPECT_EQ(s->method(113).errorStatus.value_or(""), "Unexpected call to mdlSetInputPortDataType") << name;
    }
}

TEST(IdleTask, DeclaresTheSameWhateverItsParametersHold) {
    // Zeros give the same declarations as a mix of NaN, a vector, a cell and a negative number,
    // since the idle task reads none of its four parameters.
    for (const auto& params : std::vector<std::vector<std::string_view>>{{"0", "0", "0", "0"},
                                                                          {"NaN", "[1 2 3]", "{'a'}", "-7"}}) {
        std::vector<ArrayPtr> arrays;
        for (auto p : params) arrays.push_back(lit(p));
        auto s = sized("ZEVK_IdleTask", std::move(arrays));
        const json state = s.state();
        EXPECT_FALSE(s.sizes.errorStatus);
        EXPECT_EQ(state["sizes"][SZ_NUM_SFCN_PARAMS], 4);
        EXPECT_EQ(state["notTunable"], json({0, 1, 2, 3}));
        // Time source 0 and priority -50, with no resolution or timer data type; only requests 88
        // and 54 are made.
        EXPECT_EQ(state["async"], json({{"timeSource", 0}, {"resolution", nullptr}, {"timerDataType", nullptr},
                                        {"priorities", {-50}}}));
        EXPECT_EQ(requestCodes(s.sizes), std::vector<int>({88, 54}));
        EXPECT_EQ(state["sizes"][SZ_OPTIONS], 0x10002022u);
        EXPECT_EQ(s.output(0)["dtype"], 9);
        EXPECT_EQ(s.output(0)["width"], 1);
        // Entries 8, 9, 10, 20 and 22 of the sizes vector are checked by index, and each must stay
        // 0.
        for (int entry : {8, 9, 10, 20, 22}) EXPECT_EQ(state["sizes"][static_cast<size_t>(entry)], 0) << entry;
        // Unlike the interrupt block, the idle task makes no explicit state-count calls.
        EXPECT_TRUE(opsNamed(s.sizes, "ssSetNumContStates").empty());
        EXPECT_TRUE(opsNamed(s.sizes, "ssSetNumDiscStates").empty());
        EXPECT_TRUE(opsNamed(s.sizes, "ssGetSFcnParam").empty());
    }
}

TEST(TaskBlocks, WrongParameterCountDeclaresOnlyTheCount) {
    // A wrong count, too few or too many, makes the block record the count it expects and read the
    // count given. It then returns without an error status and declares nothing else.
    for (auto [name, given, expected] : {std::tuple{"ZEVK_Interrupt", 8, 9}, {"ZEVK_Interrupt", 10, 9},
                                         {"ZEVK_IdleTask", 3, 4}, {"ZEVK_IdleTask", 0, 4}}) {
        std::vector<ArrayPtr> params;
        for (int i = 0; i < given; ++i) params.push_back(lit("1"));
        auto s = sized(name, std::move(params));
        // What the block did, after the glue's own checks.
        json blockOps = json::array();
        bool started = false;
        for (const json& op : s.sizes.ops) {
            // Once the block's first op is seen, started stays true, so every later op is kept in
            // order.
            started = started || op[0] == "ssSetNumSFcnParams";
            if (started) blockOps.push_back(op);
        }
        EXPECT_EQ(blockOps, json({{"ssSetNumSFcnParams", expected}, {"ssGetSFcnParamsCount"}})) << name;
        EXPECT_FALSE(s.sizes.errorStatus) << name;
    }
}

TEST(TaskBlocks, RefusedPortCountStopsBeforeTheTaskAttributes) {
    // A refused input count stops the block before it tries the output count, and a refused output
    // count stops it right after. Either way no request, options, flags-field or sample-time call
    // follows.
    for (bool refuseInputs : {true, false}) {
        HostOptions host;
        (refuseInputs ? host.refuseInputPorts : host.refuseOutputPorts) = true;
        auto s = sized("ZEVK_Interrupt", interruptParams("32", "1", "2", "0.1", "1"), host);
        EXPECT_TRUE(opsNamed(s.sizes, "ssSetNumOutputPorts").size() == (refuseInputs ? 0u : 1u));
        EXPECT_TRUE(requestCodes(s.sizes).empty());
        EXPECT_TRUE(opsNamed(s.sizes, "ssSetOptions").empty());
        EXPECT_TRUE(opsNamed(s.sizes, "ssSetSizesFlagsField").empty());
        EXPECT_EQ(s.state()["sizes"][SZ_NUM_SAMPLE_TIMES], 0);
    }
}

// Without the generic entry the four task requests are skipped; the rest
// is declared as usual.
TEST(TaskBlocks, HostWithoutGenericEntry) {
    HostOptions host;
    // Without the generic entry every async field stays null, the priorities included, while the
    // 0x10002022 options word, the one output and a clear status are unchanged.
    host.genericFunction = false;
    auto interrupt = sized("ZEVK_Interrupt", interruptParams("32", "1", "2", "0.1", "1"), host);
    auto idle = sized("ZEVK_IdleTask", {"0", "0", "0", "0"}, host);
    // Pointers let one loop check both sized results without copying them.
    for (auto* s : {&interrupt, &idle}) {
        EXPECT_TRUE(opsNamed(s->sizes, "request").empty());
        EXPECT_EQ(s->state()["async"], json({{"timeSource", nullptr}, {"resolution", nullptr},
                                             {"timerDataType", nullptr}, {"priorities", nullptr}}));
        EXPECT_EQ(s->state()["sizes"][SZ_OPTIONS], 0x10002022u);
        EXPECT_EQ(s->state()["sizes"][SZ_NUM_OUTPUT_PORTS], 1);
        EXPECT_FALSE(s->sizes.errorStatus);
    }
}

TEST(TaskBlocks, CommandLineSizesVector) {
    // The command-line path yields a 40-entry sizes vector with the same counts and options word
    // as the model path.
    const auto v = sizesVector("ZEVK_Interrupt", {"0", "0", "0", "0", "32", "1", "2", "0.001", "0.5"});
    ASSERT_EQ(v.size(), 40u);
    expectSizes(v, {{SZ_NUM_INPUT_PORTS, 0},
                    {SZ_NUM_OUTPUT_PORTS, 1},
                    {SZ_NUM_SAMPLE_TIMES, 1},
                    {SZ_NUM_SFCN_PARAMS, 9},
                    {SZ_NUM_IWORK, 1},
                    {SZ_NUM_PWORK, 1},
                    {SZ_OPTIONS, 0x10002022u}});
    // Bit 20 of the block and the standalone record's port-count bit.
    EXPECT_EQ(v[SZ_FLAGS], (1u << 20) | SZ_FLAG_PORT_COUNT);

    // Options selector 0 gives 98 plus the glue's 0x2000 bit, and source 7 lies outside 1 to 3.
    const auto plain = sizesVector("ZEVK_Interrupt", {"0", "0", "0", "0", "32", "0", "7", "0", "0"});
    EXPECT_EQ(plain[SZ_OPTIONS], 98u | 0x2000u);
    const auto idle = sizesVector("ZEVK_IdleTask", {"0", "0", "0", "0"});
    EXPECT_EQ(idle[SZ_OPTIONS], 0x10002022u);
    // The idle task's entries 8 and 10 stay 0 here, as on the model path.
    EXPECT_EQ(idle[8], 0);
    EXPECT_EQ(idle[10], 0);
    // The refused timing source raises nothing on the command line.
    EXPECT_FALSE(commandLine("ZEVK_Interrupt", {"0", "0", "0", "0", "32", "0", "7", "0", "0"}).mexError);
}

}  // namespace
}  // namespace zevk::test
