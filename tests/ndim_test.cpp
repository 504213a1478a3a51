// The N-dimensional blocks as the host drives them: shapes from dimension
// records, dimension offers, defaults for what stays open, the options
// words, and the life of the dimension table they keep as user data.
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/support.h"
#include "tools/zevk/read/script.h"

namespace zevk::test {
namespace {

// Drives the two N-dimensional blocks named by the first two constants through a simulated host,
// and checks what each call registers. Each test builds a Dialog of seven literal parameters and
// sizes a block with it. It then calls further methods by number on the sized record and reads
// back the host's view of ports, options and user data. The dimension table attached during sizing
// is shared state: offers, defaults and terminate all use or release it, so every later call
// depends on sizing having run first. The two mismatch strings are the exact error texts the
// propagation cases expect.
const char kLcd[] = "ZEVK_Lcd_Output";
const char kCall[] = "ZEVK_C_function_Call";
const char kInputMismatch[] = "ZEVK blockset: Error setting input port dimension";
const char kOutputMismatch[] = "ZEVK blockset: Error setting Output port dimension";

// A dimension record of ten numbers: the leading ones given, zeros after.
std::string rec(const std::string& head) {
    // Splitting on whitespace collapses any run of spaces to one; a head of ten or more words gets
    // no padding. Example: rec("2 3 4") gives "2 3 4 0 0 0 0 0 0 0", and an empty head gives ten
    // zeros with a leading space.
    std::istringstream in(head);
    std::string word, text;
    int n = 0;
    while (in >> word) {
        text += (n++ ? " " : "") + word;
    }
    // Padding counts from the words kept, so a count plus two sizes gets seven zeros.
    for (; n < 10; ++n) text += " 0";
    return text;
}

// Holds the seven dialog parameters as literal text; the defaults describe no ports, no buses and
// no option bits, so a test sets only the fields it exercises.
struct Dialog {
    std::string inCodes = "[]", outCodes = "[]";
    std::string inRecords = "[]", outRecords = "[]";
    std::string options = "0";
    std::string buses = "{}";

    // The order is the parameter order the block reads: input codes, output codes, input records,
    // output records, bus names, sample time, options. Index 4 is the bus list, which
    // MissingBusCellAndFailedRegistration replaces, and the fixed [0.01 0] is the sample time
    // MethodTableAndSampleTime reads back.
    std::vector<ArrayPtr> params() const {
        return lits({inCodes, outCodes, inRecords, outRecords, buses, "[0.01 0]", options});
    }
};

// Sizes the named block with the dialog's parameters, using default host options when none are
// given.
Sized sizedDialog(const char* name, const Dialog& d, HostOptions options = {}) {
    return sized(name, d.params(), std::move(options));
}

// An offered DimsInfo_T whose sizes live as long as the offer.
struct Offer {
    // dims points into this vector, so the offer must outlive any call that receives it, and sizes
    // must not change after get().
    std::vector<int32_t> sizes = {};
    std::optional<int32_t> width = std::nullopt;    // default: the product of the sizes
    std::optional<int32_t> numDims = std::nullopt;  // default: the number of sizes
    // Forces a null size pointer even when sizes are given, so width and count can claim sizes
    // that are not there.
    bool nullSizes = false;
    DimsInfo_T info{};

    // Recomputes every field on each call from the current members, with the product taken in 64
    // bits before narrowing. Example: sizes {7, 4} with no overrides give width 28 and numDims 2.
    const DimsInfo_T* get() {
        int64_t product = 1;
        for (int32_t s : sizes) product *= s;
        info.width = width.value_or(static_cast<int32_t>(product));
        info.numDims = numDims.value_or(static_cast<int32_t>(sizes.size()));
        // An empty size list also gives a null pointer, so {} with numDims 3 offers a count with
        // no sizes.
        info.dims = nullSizes || sizes.empty() ? nullptr : sizes.data();
        info.nextSigDims = nullptr;
        return &info;
    }
};

// --- mdlInitializeSizes ------------------------------------------------------

TEST(NdimSizes, ShapeOfEachKindOfRecordOnBothSides) {
    // width and dims are the host's view after sizing; dynamic says whether exactly one
    // dynamic-size request is made for the port.
    struct Case {
        std::string record;  // the whole parameter
        int width;
        json dims;  // null: no shape registered
        bool dynamic;
    };
    const json none = nullptr;
    // "2 3 4" is a count of two, then sizes 3 and 4, for width 12. Fractions truncate, so 3.7 by
    // 4.2 is still 3 by 4. Any -1 size registers every size as -1 with width -1. A count of 0, or
    // 0.5 truncated to 0, registers no shape and width 1. A negative count, one above nine or a
    // non-finite one makes the port fully dynamic with an empty shape.
    const std::vector<Case> cases = {
        {rec("2 3 4"), 12, {3, 4}, false},
        {rec("2 -1 4"), -1, {-1, -1}, false},
        {rec("3 2 4 -1"), -1, {-1, -1, -1}, false},
        {rec("2 3.7 4.2"), 12, {3, 4}, false},
        {rec("2.9 3 4"), 12, {3, 4}, false},
        {rec("1 5"), 5, {5}, false},
        {"9 1 2 1 1 1 1 1 1 3", 6, {1, 2, 1, 1, 1, 1, 1, 1, 3}, false},
        // Wider than 32 bits: not a width the host could hold.
        {rec("2 100000 100000"), -1, {100000, 100000}, false},
        {rec("0 7 7"), 1, none, false},
        {rec("0.5 7"), 1, none, false},
        {rec("-1 3 4"), -1, json::array(), true},
        {rec("-0.5"), -1, json::array(), true},
        // Counts the dialog never produces: nothing reads past nine sizes.
        {rec("10 2 2"), -1, json::array(), true},
        {rec("1e10 2"), -1, json::array(), true},
        {rec("NaN 2"), -1, json::array(), true},
        {rec("Inf 2"), -1, json::array(), true},
        // Too short: a missing size is not fixed, a missing count dynamic.
        {"2 3", -1, {-1, -1}, false},
        {"", -1, json::array(), true},
    };
    // Every case runs for both blocks and on both sides, each time as the only port, so input and
    // output paths must agree on width, shape and data type.
    for (const char* name : {kLcd, kCall}) {
        for (const Case& c : cases) {
            const std::string records = "[" + c.record + "]";
            for (bool input : {true, false}) {
                Dialog d;
                (input ? d.inCodes : d.outCodes) = "[0]";
                (input ? d.inRecords : d.outRecords) = records;
                auto s = sizedDialog(name, d);
                const std::string what = std::string(name) + (input ? " input " : " output ") + records;
                const json port = input ? s.input(0) : s.output(0);
                EXPECT_EQ(port["width"], c.width) << what;
                EXPECT_EQ(port["dims"], c.dims) << what;
                EXPECT_EQ(port["dtype"], 0) << what;
                // Only the request numbered 106 for inputs or 107 for outputs is counted, and it
                // must carry port 0 and a zero argument each time.
                const auto requests = opsNamed(s.sizes, "request");
                const int dynamicCode = input ? 106 : 107;
                int dynamicRequests = 0;
                for (const json& r : requests) {
                    if (r[1] == dynamicCode) {
                        ++dynamicRequests;
                        EXPECT_EQ(r, json({"request", dynamicCode, 0, 0})) << what;
                    }
                }
                EXPECT_EQ(dynamicRequests, c.dynamic ? 1 : 0) << what;
                // Only inputs get contiguity and direct feedthrough; an input with no registered
                // shape is the one case marked not contiguous.
                if (input) {
                    EXPECT_EQ(port["contiguous"], c.dims.is_null() ? 0 : 1) << what;
                    EXPECT_EQ(port["feedthrough"], 1) << what;
                } else {
                    EXPECT_EQ(port["contiguous"], nullptr) << what;
                    EXPECT_EQ(port["feedthrough"], nullptr) << what;
                }
                // One sample time is declared whatever the ports look like.
                EXPECT_EQ(s.state()["sizes"][SZ_NUM_SAMPLE_TIMES], 1) << what;
            }
        }
    }
}

TEST(NdimSizes, SequenceOfADynamicInput) {
    Dialog d;
    d.inCodes = "[0]";
    d.inRecords = "[" + rec("-1") + "]";
    auto s = sizedDialog(kLcd, d);
    // Keeps only input-port setters and the requests other than 280. The expected list then fixes
    // the order: the 122 request, the shape, the dynamic request, width -1, and only then
    // contiguity, data type and feedthrough.
    std::vector<json> seen;
    for (const json& op : s.sizes.ops) {
        const std::string name = op[0];
        if (name.rfind("ssSetInputPort", 0) == 0 || (name == "request" && op[1] != 280)) seen.push_back(op);
    }
    EXPECT_EQ(json(seen), json::parse(R"([["request", 122, 1, null],
        ["ssSetInputPortDimensionInfo", 0], ["request", 106, 0, 0], ["ssSetInputPortWidth", 0, -1],
        ["ssSetInputPortRequiredContiguous", 0, 1], ["ssSetInputPortDataType", 0, 0],
        ["ssSetInputPortDirectFeedThrough", 0, 1]])"));
}

TEST(NdimSizes, TypeCodesAndBusPorts) {
    Dialog d;
    // Codes -1, -7, 9 and 101 leave the data type unset, and 0 and 8 are used as they are. 5.9
    // truncates to 5, and 100 marks a bus port whose type the host registers from BusA as 20.
    d.inCodes = "[-1 -7 0 8 9 100 101 5.9]";
    d.inRecords = "[" + rec("0") + " " + rec("0") + " " + rec("0") + " " + rec("0") + " " + rec("0") + " " +
                  rec("0") + " " + rec("0") + " " + rec("2 2 2") + "]";
    d.outCodes = "[-7 5 100]";
    d.outRecords = "[" + rec("0") + " " + rec("0") + " " + rec("1 3") + "]";
    d.buses = "{'BusA'}";
    HostOptions host;
    // The host knows BusA as type 20; a name outside this map fails registration, as the next test
    // shows.
    host.busTypes = {{"BusA", 20}};
    auto s = sizedDialog(kLcd, d, host);
    const json in = s.state()["inputs"];
    const json expectedTypes = {nullptr, nullptr, 0, 8, nullptr, 20, nullptr, 5};
    for (size_t i = 0; i < expectedTypes.size(); ++i) {
        EXPECT_EQ(in[i]["dtype"], expectedTypes[i]) << "input " << i;
        EXPECT_EQ(in[i]["feedthrough"], 1) << "input " << i;
    }
    // The bus input's record is a scalar one, yet a bus port is contiguous.
    EXPECT_EQ(in[4]["contiguous"], 0);
    EXPECT_EQ(in[5]["contiguous"], 1);
    // The bus input is also flagged to be read as a structure, with bus mode 1.
    EXPECT_EQ(in[5]["busAsStruct"], true);
    EXPECT_EQ(in[5]["busMode"], 1);
    EXPECT_EQ(in[7]["contiguous"], 1);
    const json out = s.state()["outputs"];
    EXPECT_EQ(out[0]["dtype"], nullptr);
    EXPECT_EQ(out[1]["dtype"], 5);
    // The output bus port gets the same registered type and keeps the name BusA, while its record
    // "1 3" still gives it the shape {3}.
    EXPECT_EQ(out[2]["dtype"], 20);
    EXPECT_EQ(out[2]["busName"], "BusA");
    EXPECT_EQ(out[2]["dims"], json({3}));
}

TEST(NdimSizes, MissingBusCellAndFailedRegistration) {
    {  // A cell that holds no array: message, the port keeps its shape.
        Dialog d;
        d.inCodes = "[100 0]";
        d.inRecords = "[" + rec("2 3 4") + " " + rec("0") + "]";
        auto params = d.params();
        // A 1 by 1 cell in place of the bus list gives the name lookup no array to read.
        params[4] = host::makeCell(1, 1);
        auto s = sized(kLcd, std::move(params));
        // The failure is printed, not raised: error status stays clear, and the bus port keeps its
        // shape and feedthrough but gets no data type. The port after it and the options are still
        // set.
        EXPECT_EQ(s.sizes.printed, "Error: C Function Call: Error Registering Bus Datatype\n");
        EXPECT_FALSE(s.sizes.errorStatus);
        EXPECT_EQ(s.input(0)["dims"], json({3, 4}));
        EXPECT_EQ(s.input(0)["dtype"], nullptr);
        EXPECT_EQ(s.input(0)["feedthrough"], 1);
        EXPECT_EQ(s.input(1)["dtype"], 0);
        EXPECT_NE(s.state()["sizes"][SZ_OPTIONS], 0);
    }
    {  // A name the host cannot register ends the description there.
        Dialog d;
        d.inCodes = "[0 100 0]";
        d.inRecords = "[" + rec("0") + " " + rec("1 2") + " " + rec("0") + "]";
        d.outCodes = "[0]";
        d.outRecords = "[" + rec("0") + "]";
        // 'Unknown' is not in the host's bus map, so bus input 1 fails after its shape is set. Its
        // feedthrough, port 2, the output count, options and sample times are never reached.
        d.buses = "{'Unknown'}";
        auto s = sizedDialog(kCall, d);
        EXPECT_EQ(s.input(0)["feedthrough"], 1);
        EXPECT_EQ(s.input(1)["dims"], json({2}));
        EXPECT_EQ(s.input(1)["feedthrough"], nullptr);
        EXPECT_EQ(s.input(2)["width"], nullptr);
        EXPECT_TRUE(opsNamed(s.sizes, "ssSetNumOutputPorts").empty());
        EXPECT_TRUE(opsNamed(s.sizes, "ssSetOptions").empty());
        EXPECT_TRUE(opsNamed(s.sizes, "ssSetNumSampleTimes").empty());
        // The table was attached first, so terminate still has it to free.
        EXPECT_TRUE(s.state()["userData"]);
        // Method 107 releases the table, the same call TerminateFreesTheTableOnce checks.
        s->method(107);
        EXPECT_FALSE(s.state()["userData"]);
    }
}

TEST(NdimSizes, OptionBitsAddBooleanPortsAfterTheLists) {
    Dialog d;
    d.inCodes = "[0]";
    d.inRecords = "[" + rec("2 3 4") + "]";
    d.outCodes = "[1]";
    d.outRecords = "[" + rec("-1") + "]";
    // Truncated to 3, setting both low bits: one adds a boolean input after the listed inputs, the
    // other a boolean output after the listed outputs, neither with a shape.
    d.options = "3.7";
    auto s = sizedDialog(kLcd, d);
    ASSERT_EQ(s.state()["inputs"].size(), 2u);
    ASSERT_EQ(s.state()["outputs"].size(), 2u);
    expectExtraInput(s.input(1));
    EXPECT_EQ(s.input(1)["dims"], nullptr);
    expectExtraOutput(s.output(1));
    // The listed output keeps code 1 as its data type even though its record is dynamic.
    EXPECT_EQ(s.output(0)["dtype"], 1);
}

TEST(NdimSizes, OptionsWords) {
    struct Case {
        const char* block;
        const char* outCodes;
        const char* options;
        uint32_t word;
        size_t outputs;
    };
    // The word depends on the block and on whether any output is listed. The Lcd block always
    // gives 0x2001006, while the Call block gives 0x20 only with a listed output. A boolean output
    // from option bit 2 does not count as listed.
    const std::vector<Case> cases = {
        {kLcd, "[]", "0", 0x2001006u, 0},
        {kLcd, "[0 0]", "0", 0x2001006u, 2},
        {kCall, "[]", "0", 0x2001006u, 0},
        {kCall, "[]", "2", 0x2001006u, 1},  // the boolean output is not a listed one
        {kCall, "[0]", "0", 0x20u, 1},
        {kCall, "[0]", "2", 0x20u, 2},
    };
    for (const Case& c : cases) {
        Dialog d;
        d.outCodes = c.outCodes;
        // Two scalar output records are always given; with fewer codes than records, the surplus
        // records are ignored.
        d.outRecords = "[" + rec("0") + " " + rec("0") + "]";
        d.options = c.options;
        auto s = sizedDialog(c.block, d);
        const std::string what = std::string(c.block) + " " + c.outCodes + " bits " + c.options;
        EXPECT_EQ(opsNamed(s.sizes, "ssSetOptions"), std::vector<json>{json({"ssSetOptions", c.word})}) << what;
        EXPECT_EQ(s.state()["outputs"].size(), c.outputs) << what;
        // The answer carries the glue's own bit as well.
        const std::string records = "[" + rec("0") + " " + rec("0") + "]";
        // Asks for the same parameters through the command-line query, here with a scalar sample
        // time, and gets the 40-entry sizes answer. Example: 0x2001006 | 0x2000 = 0x2003006.
        const auto v = sizesVector(c.block, {"[]", c.outCodes, "[]", records, "{}", "0.01", c.options});
        ASSERT_EQ(v.size(), 40u);
        EXPECT_EQ(v[SZ_OPTIONS], static_cast<double>(c.word | 0x2000u)) << what;
        EXPECT_EQ(v[SZ_NUM_OUTPUT_PORTS], static_cast<double>(c.outputs)) << what;
    }
}

TEST(NdimSizes, WrongParameterCountDeclaresOnlyTheCount) {
    // 0 and 6 fall short of the seven parameters and 8 is one over; short lists are cut, long ones
    // padded with "0".
    for (size_t n : {0u, 6u, 8u}) {
        Dialog d;
        auto params = d.params();
        params.resize(n < params.size() ? n : params.size());
        while (params.size() < n) params.push_back(lit("0"));
        auto s = sized(kLcd, std::move(params));
        // Only the expected count of seven is declared, with the options word reduced to the
        // 0x2000 bit; no table, ports or non-tunable marks follow.
        EXPECT_EQ(s.state()["sizes"][SZ_NUM_SFCN_PARAMS], 7) << n;
        EXPECT_EQ(s.state()["sizes"][SZ_OPTIONS], 0x2000) << n;
        EXPECT_FALSE(s.state()["userData"]) << n;
        EXPECT_TRUE(opsNamed(s.sizes, "ssSetNumInputPorts").empty()) << n;
        EXPECT_TRUE(s.state()["notTunable"].empty()) << n;
    }
}

TEST(NdimSizes, HostsThatRefuseOrLackWhatTheBlockAsksFor) {
    Dialog d;
    d.inCodes = "[0 0 0]";
    // Input 0 is scalar, input 1 fixed at 3 by 4, input 2 dynamic; the single output is fixed at
    // {2}. The same dialog meets each host variant below.
    d.inRecords = "[" + rec("0") + " " + rec("2 3 4") + " " + rec("-1") + "]";
    d.outCodes = "[0]";
    d.outRecords = "[" + rec("1 2") + "]";
    {  // No dimension setter: every registration counts as accepted.
        HostOptions host;
        host.dimensionSetter = false;
        auto s = sizedDialog(kLcd, d, host);
        // Without a setter no shape reaches the host, yet input 1 is still marked contiguous as if
        // its shape had been taken.
        EXPECT_EQ(s.input(1)["dims"], nullptr);
        EXPECT_EQ(s.input(1)["contiguous"], 1);
        EXPECT_EQ(s.input(2)["width"], -1);
        EXPECT_EQ(s.output(0)["dtype"], 0);
        EXPECT_EQ(opsNamed(s.sizes, "ssSetOptions").size(), 1u);
    }
    {  // A refused shape ends the description at that port.
        HostOptions host;
        host.dimensionSetterFails = true;
        auto s = sizedDialog(kLcd, d, host);
        // Input 0 registers no shape, so it is described in full; the refusal comes at input 1,
        // before its contiguity and data type.
        EXPECT_EQ(s.input(0)["width"], 1);
        EXPECT_EQ(s.input(0)["feedthrough"], 1);
        EXPECT_EQ(s.input(1)["contiguous"], nullptr);
        EXPECT_EQ(s.input(1)["dtype"], nullptr);
        EXPECT_EQ(s.input(2)["width"], nullptr);
        EXPECT_TRUE(opsNamed(s.sizes, "ssSetNumOutputPorts").empty());
        EXPECT_TRUE(opsNamed(s.sizes, "ssSetOptions").empty());
        EXPECT_TRUE(s.state()["userData"]);
    }
    {  // Without the generic function the requests are skipped, nothing else.
        HostOptions host;
        host.genericFunction = false;
        auto s = sizedDialog(kLcd, d, host);
        EXPECT_TRUE(opsNamed(s.sizes, "request").empty());
        // Input 2 keeps width -1 though no dynamic request is made.
        EXPECT_EQ(s.input(2)["width"], -1);
        EXPECT_EQ(opsNamed(s.sizes, "ssSetOptions").size(), 1u);
    }
    {  // Refused port counts: the table is there already, for terminate.
        HostOptions host;
        host.refuseInputPorts = true;
        auto s = sizedDialog(kLcd, d, host);
        // The table is attached before the port counts are set, so a refused count still leaves it
        // for terminate to free.
        EXPECT_TRUE(s.state()["userData"]);
        EXPECT_TRUE(s.state()["inputs"].empty());
        EXPECT_TRUE(opsNamed(s.sizes, "ssSetNumOutputPorts").empty());
        host.refuseInputPorts = false;
        host.refuseOutputPorts = true;
        auto t = sizedDialog(kLcd, d, host);
        // With inputs accepted and outputs refused, the inputs are fully described and nothing
        // after the output count is set.
        EXPECT_EQ(t.input(2)["width"], -1);
        EXPECT_TRUE(t.state()["outputs"].empty());
        EXPECT_TRUE(opsNamed(t.sizes, "ssSetOptions").empty());
    }
}

// --- dimension propagation ---------------------------------------------------

TEST(NdimPropagation, OffersAgainstTheRecord) {
    // error is the expected status text, passed whether the offer reached the host's setter,
    // dimsAfter the host's shape afterwards. options and nullOffer default to no extra ports and a
    // real offer.
    struct Case {
        bool input;
        std::string record;  // port 0's record
        int32_t port;
        Offer offer;
        const char* error;  // nullptr: none
        bool passed;        // handed to the host's setter
        json dimsAfter;     // the host's view of the port afterwards
        const char* options = "0";
        bool nullOffer = false;
    };
    const json none = nullptr;
    const json empty = json::array();
    // For "2 -1 4", {7, 4} fits the fixed 4; {7, 5}, {7} and {7, 4, 1} fail on a size or the count
    // and leave {-1, -1}. A fixed record also checks the offered width, so -3 or 1 << 30 against 3
    // by 4 fails. A scalar record takes {1} or {1, 1} and silently drops {2}. A count of 12 is
    // above nine and so dynamic, passing anything. Ports with no record, even undeclared 5 and -1,
    // act as scalar.
    std::vector<Case> cases = {
        {true, rec("2 -1 4"), 0, {{7, 4}}, nullptr, true, {7, 4}},
        {true, rec("2 -1 4"), 0, {{7, 5}}, kInputMismatch, false, {-1, -1}},
        {true, rec("2 -1 4"), 0, {{7}}, kInputMismatch, false, {-1, -1}},
        {true, rec("2 -1 4"), 0, {{7, 4, 1}}, kInputMismatch, false, {-1, -1}},
        {true, rec("2 3 4"), 0, {{3, 4}}, nullptr, true, {3, 4}},
        {true, rec("2 3 4"), 0, {{4, 3}}, kInputMismatch, false, {3, 4}},
        // Compared with the dialog's numbers, not with the truncated table.
        {true, rec("2 3.5 4"), 0, {{3, 4}}, kInputMismatch, false, {3, 4}},
        // The second size mismatches and so does the third: one message.
        {true, rec("3 2 3 4"), 0, {{2, 9, 9}}, kInputMismatch, false, {2, 3, 4}},
        {true, rec("2 3 4"), 0, {{3, 4}, {}, {}, true}, kInputMismatch, false, {3, 4}},
        {true, rec("2 3 4"), 0, {{3, 4}, {}, -3}, kInputMismatch, false, {3, 4}},
        {true, rec("2 3 4"), 0, {{3, 4}, {}, 1 << 30}, kInputMismatch, false, {3, 4}},
        {true, "2 3", 0, {{3, 9}}, nullptr, true, {3, 9}},
        {true, "2 3", 0, {{4, 9}}, kInputMismatch, false, {-1, -1}},
        {true, rec("0"), 0, {{1}}, nullptr, true, {1}},
        {true, rec("0"), 0, {{1, 1}}, nullptr, true, {1, 1}},
        {true, rec("0"), 0, {{2}}, nullptr, false, none},
        {true, rec("-1"), 0, {{5, 6, 7}}, nullptr, true, {5, 6, 7}},
        {true, rec("12 1 1"), 0, {{4}}, nullptr, true, {4}},
        // Passed on unchecked; the host refuses what it cannot take.
        {true, rec("-1"), 0, {{2, 2}, {}, {}, true}, nullptr, true, empty},
        {true, rec("-1"), 0, {{}, 3, -5}, nullptr, true, empty},
        {true, rec("-1"), 0, {{}, 3, 100000}, nullptr, true, empty},
        {true, rec("-1"), 0, {}, nullptr, false, empty, "0", true},
        // Ports without a record: the extra boolean one, one never declared.
        {true, rec("2 3 4"), 1, {{1}}, nullptr, true, {1}, "1"},
        {true, rec("2 3 4"), 1, {{3}}, nullptr, false, none, "1"},
        {true, rec("2 3 4"), 5, {{1}}, nullptr, true, none},
        {true, rec("2 3 4"), 5, {{2}}, nullptr, false, none},
        {true, rec("2 3 4"), -1, {{1}}, nullptr, true, none},
        {false, rec("2 3 4"), 0, {{3, 5}}, kOutputMismatch, false, {3, 4}},
        {false, rec("2 -1 4"), 0, {{8, 4}}, nullptr, true, {8, 4}},
        {false, rec("0"), 0, {{2}}, nullptr, false, none},
        {false, rec("-1"), 0, {{2, 5}}, nullptr, true, {2, 5}},
        {false, rec("1 2"), 1, {{1}}, nullptr, true, {1}, "2"},
    };
    for (Case& c : cases) {
        Dialog d;
        (c.input ? d.inCodes : d.outCodes) = "[0]";
        (c.input ? d.inRecords : d.outRecords) = "[" + c.record + "]";
        d.options = c.options;
        auto s = sizedDialog(kLcd, d);
        std::ostringstream what;
        what << (c.input ? "input " : "output ") << "[" << c.record << "] port " << c.port << " offer "
             << json(c.offer.sizes);
        // Method 126 offers an input shape and 127 an output shape, each to the given port with
        // the Offer's DimsInfo_T, or a null pointer for nullOffer.
        CallResult r = s->method(c.input ? 126 : 127, c.port, 0, c.nullOffer ? nullptr : c.offer.get());
        EXPECT_EQ(r.errorStatus.value_or(""), c.error ? c.error : "") << what.str();
        // An error is raised through exactly one ssSetErrorStatus call, so a multiple mismatch
        // still gives one message.
        EXPECT_EQ(opsNamed(r, "ssSetErrorStatus").size(), c.error ? 1u : 0u) << what.str();
        const char* setter = c.input ? "ssSetInputPortDimensionInfo" : "ssSetOutputPortDimensionInfo";
        EXPECT_EQ(opsNamed(r, setter).size(), c.passed ? 1u : 0u) << what.str();
        const json ports = s.state()[c.input ? "inputs" : "outputs"];
        // Ports outside the host's list, like 5 or -1, have no state to compare.
        if (c.port >= 0 && static_cast<size_t>(c.port) < ports.size()) {
            EXPECT_EQ(ports[static_cast<size_t>(c.port)]["dims"], c.dimsAfter) << what.str();
        }
    }
}

TEST(NdimPropagation, WithoutASetterAnOfferCountsAsTaken) {
    Dialog d;
    d.inCodes = "[0]";
    d.inRecords = "[" + rec("2 -1 4") + "]";
    HostOptions host;
    host.dimensionSetter = false;
    auto s = sizedDialog(kLcd, d, host);
    // Even with no setter the offer is compared with the record: {6, 4} fits "2 -1 4", while {6,
    // 5} is refused on its last size.
    Offer fits{{6, 4}}, misfit{{6, 5}};
    EXPECT_FALSE(s->method(126, 0, 0, fits.get()).errorStatus);
    EXPECT_EQ(s->method(126, 0, 0, misfit.get()).errorStatus.value_or(""), kInputMismatch);
}

// --- defaults ------------------------------------------------------------------

Dialog openDialog() {
    // Inputs 0 and 1 are dynamic, 2 is fixed at 3 by 4, and 3 is open in one size. Output 0 is
    // dynamic and output 1 scalar. Options 3 add a boolean input 4 and a boolean output after the
    // two listed.
    Dialog d;
    d.inCodes = "[0 0 0 0]";
    d.inRecords = "[" + rec("-1") + " " + rec("-1") + " " + rec("2 3 4") + " " + rec("2 -1 4") + "]";
    d.outCodes = "[0 0]";
    d.outRecords = "[" + rec("-1") + " " + rec("0") + "]";
    d.options = "3";
    return d;
}

TEST(NdimDefaults, ListedPortsStillOpenBecomeOneByOne) {
    auto s = sizedDialog(kLcd, openDialog());
    Offer five{{5}};
    // Input 1 is fixed to {5} by an offer first, so the defaults must leave it alone.
    ASSERT_FALSE(s->method(126, 1, 0, five.get()).errorStatus);
    // Method 131 sets each listed port still open to 1 by 1, inputs before outputs: here inputs 0
    // and 3, then output 0. The partly open "2 -1 4" is replaced whole, giving {1, 1} rather than
    // keeping the 4.
    CallResult r = s->method(131);
    EXPECT_FALSE(r.errorStatus);
    EXPECT_EQ(opsNamed(r, "ssSetInputPortDimensionInfo"),
              (std::vector<json>{{"ssSetInputPortDimensionInfo", 0}, {"ssSetInputPortDimensionInfo", 3}}));
    EXPECT_EQ(opsNamed(r, "ssSetOutputPortDimensionInfo"),
              std::vector<json>{json({"ssSetOutputPortDimensionInfo", 0})});
    const json in = s.state()["inputs"], out = s.state()["outputs"];
    EXPECT_EQ(in[0]["dims"], json({1, 1}));
    EXPECT_EQ(in[0]["width"], 1);
    EXPECT_EQ(in[1]["dims"], json({5}));
    EXPECT_EQ(in[2]["dims"], json({3, 4}));
    EXPECT_EQ(in[3]["dims"], json({1, 1}));
    EXPECT_EQ(in[4]["dims"], nullptr);  // the boolean port is never touched
    EXPECT_EQ(out[0]["dims"], json({1, 1}));
    EXPECT_EQ(out[1]["width"], 1);
    // Nothing left open: a second pass does nothing.
    EXPECT_TRUE(opsNamed(s->method(131), "ssSetInputPortDimensionInfo").empty());
}

TEST(NdimDefaults, StopsAtTheFirstRefusal) {
    auto s = sizedDialog(kLcd, openDialog());
    // The host turns to refusing shapes after the block was sized.
    s->raw()->setInputPortDimensionInfoFcn = [](SimStruct*, int, const DimsInfo_T*) { return 0; };
    CallResult r = s->method(131);
    EXPECT_FALSE(r.errorStatus);
    EXPECT_EQ(opsNamed(r, "ssSetInputPortDimensionInfo").size(), 1u);
    EXPECT_TRUE(opsNamed(r, "ssSetOutputPortDimensionInfo").empty());
    EXPECT_EQ(s.output(0)["width"], -1);
}

// --- the dimension table and the method table ------------------------------------

Dialog arrayDialog() {
    // A fixed input, a dynamic input and an output open in one of three sizes, so the table holds
    // both sizes and open marks.
    Dialog d;
    d.inCodes = "[0 0]";
    d.inRecords = "[" + rec("2 3 4") + " " + rec("-1") + "]";
    d.outCodes = "[0]";
    // The single -1 makes all three output sizes register as -1, as read back after terminate.
    d.outRecords = "[" + rec("3 2 -1 2") + "]";
    return d;
}

TEST(NdimLifecycle, TerminateFreesTheTableOnce) {
    for (const char* name : {kLcd, kCall}) {
        auto s = sizedDialog(name, arrayDialog());
        EXPECT_TRUE(s.state()["userData"]) << name;
        // Method 107 frees the table and clears the user data; the second call, with nothing
        // attached, must also succeed.
        EXPECT_FALSE(s->method(107).errorStatus) << name;
        EXPECT_FALSE(s.state()["userData"]) << name;
        // The host kept its own copy of the sizes that pointed into the table.
        EXPECT_EQ(s.input(0)["dims"], json({3, 4})) << name;
        EXPECT_EQ(s.output(0)["dims"], json({-1, -1, -1})) << name;
        EXPECT_FALSE(s->method(107).errorStatus) << name;
        EXPECT_FALSE(s.state()["userData"]) << name;
    }
    // A record that was never sized has no table at all, and terminate on it must still succeed
    // twice.
    Record never(block(kLcd), arrayDialog().params());
    EXPECT_FALSE(never.method(107).errorStatus);
    EXPECT_FALSE(never.method(107).errorStatus);
}

TEST(NdimLifecycle, SecondSizesQueryReplacesTheTable) {
    auto s = sizedDialog(kCall, arrayDialog());
    for (int round = 0; round < 3; ++round) {
        // Each repeated sizes query attaches exactly one new table, and the shapes it registers
        // stay the same.
        CallResult again = s->sizesQuery();
        EXPECT_FALSE(again.errorStatus);
        EXPECT_EQ(opsNamed(again, "ssSetUserData"), std::vector<json>{json({"ssSetUserData", 1})});
        EXPECT_EQ(s.input(0)["dims"], json({3, 4}));
    }
    Offer offer{{7}};
    // An offer to dynamic input 1 after the last query shows the replacement table is the one in
    // use.
    EXPECT_FALSE(s->method(126, 1, 0, offer.get()).errorStatus);
    s->method(107);
    EXPECT_FALSE(s.state()["userData"]);
}

// Under LeakSanitizer this is the check that a query with no terminate to
// follow leaves nothing behind.
TEST(NdimLifecycle, CommandLineQueriesLeaveNothingBehind) {
    const std::string records = "[" + rec("2 3 4") + " " + rec("-1") + "]";
    // Alternates blocks on each pass; input codes [0 1] plus option bit 1 give three inputs, and
    // the options word is 0x2001006 with the 0x2000 bit.
    for (int i = 0; i < 3000; ++i) {
        CallResult r = commandLine(i % 2 ? kLcd : kCall,
                                   {"[0 1]", "[]", records, "[]", "{}", "0.01", "1"});
        // mexError is dereferenced only when set, to print its message.
        ASSERT_FALSE(r.mexError) << *r.mexError;
        ASSERT_TRUE(r.sizes());
        ASSERT_EQ((*r.sizes())[SZ_NUM_INPUT_PORTS], 3);
        ASSERT_EQ((*r.sizes())[SZ_OPTIONS], 0x2003006);
    }
}

TEST(NdimLifecycle, MethodTableAndSampleTime) {
    auto s = sizedDialog(kLcd, arrayDialog());
    EXPECT_TRUE(s.state()["dimensionMethods"]);
    // No width or data-type methods are listed; called by number anyway (115, 116, 113, 132), each
    // answers with an Unexpected call error naming the method.
    EXPECT_EQ(s.state()["methods"],
              json({"mdlInitializeSizes", "mdlInitializeSampleTimes", "mdlOutputs", "mdlUpdate", "mdlTerminate",
                    "mdlRTW", "mdlGetTimeOfNextVarHit", "mdlZeroCrossings", "mdlSetInputPortDimensionInfo",
                    "mdlSetOutputPortDimensionInfo", "mdlSetDefaultPortDimensionInfo"}));
    EXPECT_EQ(s->method(115).errorStatus.value_or(""), "Unexpected call to mdlSetInputPortWidth");
    EXPECT_EQ(s->method(116).errorStatus.value_or(""), "Unexpected call to mdlSetOutputPortWidth");
    EXPECT_EQ(s->method(113).errorStatus.value_or(""), "Unexpected call to mdlSetInputPortDataType");
    EXPECT_EQ(s->method(132).errorStatus.value_or(""), "Unexpected call to mdlSetDefaultPortDataTypes");
    // Methods 105 and 101 succeed, after which the dialog's single sample time, 0.01 with offset
    // 0, is set.
    EXPECT_FALSE(s->method(105).errorStatus);
    EXPECT_FALSE(s->method(101).errorStatus);
    EXPECT_EQ(s.state()["sampleTimes"], json::parse("[[0.01, 0]]"));
    // All seven parameters, 0 to 6, are marked not tunable.
    EXPECT_EQ(s.state()["notTunable"], json({0, 1, 2, 3, 4, 5, 6}));
}

TEST(NdimLifecycle, RunScriptOfTheExample) {
    // The script sits beside this source under scripts and runs against the directory given by
    // ZEVK_TEST_MEX_DIR.
    const auto file = std::filesystem::path(__FILE__).parent_path() / "scripts" / "ndim_dims.json";
    const json out = cli::runScript(cli::readScript(file), ZEVK_TEST_MEX_DIR);
    std::vector<std::string> errors;
    for (const json& step : out["steps"]) {
        // A step with no error is recorded as "-", so the expected list pairs one entry with each
        // step in order.
        errors.push_back(step["error"].is_null() ? std::string("-") : step["error"].get<std::string>());
    }
    EXPECT_EQ(errors, (std::vector<std::string>{"-", "-", kInputMismatch, kInputMismatch, "-", kInputMismatch, "-",
                                                "-", "-", "Unexpected call to mdlSetInputPortWidth", "-"}));
    const json first = out["steps"][0]["record"];
    // The first record shows input 0 at width 12 and input 1 still open. The last shows input 1
    // fixed by an offer to {7, 4}, input 2 and output 0 defaulted to 1 by 1, and the table freed.
    EXPECT_EQ(first["inputs"][0]["width"], 12);
    EXPECT_EQ(first["inputs"][1]["dims"], json({-1, -1}));
    const json last = out["steps"].back()["record"];
    EXPECT_EQ(last["inputs"][1]["dims"], json({7, 4}));
    EXPECT_EQ(last["inputs"][2]["dims"], json({1, 1}));
    EXPECT_EQ(last["outputs"][0]["dims"], json({1, 1}));
    EXPECT_FALSE(last["userData"]);
}

}  // namespace
}  // namespace zevk::test
