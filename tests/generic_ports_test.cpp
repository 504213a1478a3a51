// The typed port lists of the generic blocks, as the host sees them after
// its sizes query: type codes by variant, widths, option bits, parameter
// classes and counts, bus ports and their failures, long lists.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>

#include "tests/generic_dialog.h"

namespace zevk::test {
namespace {

// Printed once for each bus port whose name cannot be found. A dialog with two such ports prints
// it twice.
const char kMissingBusName[] = "Error: C Function Call: Error Registering Bus Datatype\n";
// A null field in the record state means the block never set that property.
const json kNone = nullptr;

// Three names registered as 40 to 42. Codes 100, 101 and 102 index the dialog's name list in
// order.
HostOptions withBuses() {
    HostOptions o;
    o.busTypes = {{"BusA", 40}, {"BusB", 41}, {"BusC", 42}};
    return o;
}

// The ops that make input `port` a port of bus `name`, registered as `id`.
json busInputOps(int port, const char* name, int id) {
    // A bus input's setup in order: name request, data type set to the registered id, requests 86
    // and 129, required contiguous, then feedthrough. The port's width is set before all of these.
    // Request 129 appears only when the host has the block link.
    return json::array({json::array({"request", 40, port, name}),
                        json::array({"ssSetInputPortDataType", port, id}),
                        json::array({"request", 86, port, true}),
                        json::array({"request", 129, port, 1}),
                        json::array({"ssSetInputPortRequiredContiguous", port, 1}),
                        json::array({"ssSetInputPortDirectFeedThrough", port, 1})});
}

// The ops of the lists one after the other.
json joined(std::initializer_list<json> lists) {
    json all = json::array();
    // Keeps each list's order, so the result can be compared with a full op sequence.
    for (const json& list : lists) all.insert(all.end(), list.begin(), list.end());
    return all;
}

// --- type codes ---------------------------------------------------------------

struct CodeRow {
    const char* code;
    const char* buses;
    // null means the port gets no type at all.
    json dynamicInput;  // input of the dynamic-code variant
    json fixed;         // input of the fixed-code variant, and every output
};
void PrintTo(const CodeRow& r, std::ostream* os) { *os << "code " << r.code << " with names " << r.buses; }

class TypeCodes : public testing::TestWithParam<CodeRow> {};

TEST_P(TypeCodes, DecodeByVariant) {
    const CodeRow& row = GetParam();
    // The same code goes to the input and the output of one block of each variant. An output is
    // always decoded the way a fixed-code input is.
    const Dialog d{.inCodes = row.code, .outCodes = row.code, .inWidths = "[1]", .outWidths = "[1]",
                   .busNames = row.buses};
    auto dynamic = sized("ZEVK_TCC_PWM", d, withBuses());
    auto fixed = sized("ZEVK_PGA", d, withBuses());
    auto allDynamic = sized("ZEVK_PWM_HighSpeed_Override", d, withBuses());

    EXPECT_EQ(dynamic.input(0)["dtype"], row.dynamicInput);
    EXPECT_EQ(dynamic.output(0)["dtype"], row.fixed);
    EXPECT_EQ(fixed.input(0)["dtype"], row.fixed);
    EXPECT_EQ(fixed.output(0)["dtype"], row.fixed);
    // Only the element count of parameter 0 matters here: never a bus input.
    EXPECT_EQ(allDynamic.input(0)["dtype"], -1);
    EXPECT_EQ(allDynamic.input(0)["busAsStruct"], kNone);
    EXPECT_EQ(allDynamic.output(0)["dtype"], row.fixed);
    for (auto* s : {&dynamic, &fixed, &allDynamic}) {
        // Feedthrough is set even when no type was, for example for code -2 or an unknown bus.
        EXPECT_EQ(s->input(0)["feedthrough"], 1) << "every listed input, whatever its type";
        EXPECT_EQ(s->sizes.printed, "") << "no code is worth a message";
        EXPECT_FALSE(s->sizes.errorStatus);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Generic, TypeCodes,
    testing::Values(CodeRow{"0", "{}", 0, 0}, CodeRow{"5", "{}", 5, 5}, CodeRow{"8", "{}", 8, 8},
                    CodeRow{"8.9", "{}", 8, 8}, CodeRow{"-0.5", "{}", 0, 0}, CodeRow{"-0", "{}", 0, 0},
                    CodeRow{"-1", "{}", -1, kNone}, CodeRow{"-7", "{}", -1, kNone},
                    CodeRow{"-7.9", "{}", -1, kNone}, CodeRow{"-2", "{}", kNone, kNone},
                    CodeRow{"-100", "{'BusA'}", kNone, kNone}, CodeRow{"9", "{}", kNone, kNone},
                    CodeRow{"99", "{'BusA'}", kNone, kNone}, CodeRow{"100", "{}", kNone, kNone},
                    CodeRow{"100", "{'BusA','BusB'}", 40, 40}, CodeRow{"101", "{'BusA','BusB'}", 41, 41},
                    CodeRow{"101.7", "{'BusA','BusB'}", 41, 41}, CodeRow{"102", "{'BusA','BusB'}", kNone, kNone},
                    CodeRow{"NaN", "{'BusA'}", kNone, kNone}, CodeRow{"Inf", "{'BusA'}", kNone, kNone},
                    CodeRow{"-Inf", "{'BusA'}", kNone, kNone}, CodeRow{"1e300", "{'BusA'}", kNone, kNone},
                    CodeRow{"2147483648", "{'BusA'}", kNone, kNone},
                    CodeRow{"-2147483549", "{'BusA'}", kNone, kNone},
                    CodeRow{"4294967296", "{'BusA'}", kNone, kNone},
                    // Other classes are read by their value.
                    CodeRow{"int32(-7)", "{}", -1, kNone}, CodeRow{"single(3.5)", "{}", 3, 3},
                    CodeRow{"logical(1)", "{}", 1, 1}, CodeRow{"uint8(101)", "{'BusA','BusB'}", 41, 41}));

// --- widths -------------------------------------------------------------------

struct WidthRow {
    const char* entry;
    // Expected width after the block's test and truncation.
    int32_t width;
};
void PrintTo(const WidthRow& r, std::ostream* os) { *os << "width entry " << r.entry; }

class Widths : public testing::TestWithParam<WidthRow> {};

// The entry is checked as a double before it is truncated. Below zero gives -1, exactly zero
// (including -0) gives 1, and anything else is truncated. So 0.5 passes the zero check and ends up
// as width 0, and 2.7 becomes 2.
TEST_P(Widths, TestedAsDoubleThenTruncated) {
    const std::string entry = std::string("[") + GetParam().entry + "]";
    auto s = sized("ZEVK_TCC_PWM", Dialog{.inCodes = "[0]", .outCodes = "[0]", .inWidths = entry, .outWidths = entry});
    EXPECT_EQ(s.input(0)["width"], GetParam().width);
    EXPECT_EQ(s.output(0)["width"], GetParam().width);
}

// NaN, the infinities and every value past the int32 range come out as INT32_MIN. INT32_MAX itself
// survives unchanged.
INSTANTIATE_TEST_SUITE_P(Generic, Widths,
                         testing::Values(WidthRow{"-3", -1}, WidthRow{"-0.5", -1}, WidthRow{"-Inf", -1},
                                         WidthRow{"0", 1}, WidthRow{"-0", 1}, WidthRow{"0.5", 0},
                                         WidthRow{"4", 4}, WidthRow{"2.7", 2}, WidthRow{"int8(-3)", -1},
                                         WidthRow{"uint16(300)", 300}, WidthRow{"single(2.5)", 2},
                                         // Beyond 32 bits: the one truncation helper's answer.
                                         WidthRow{"NaN", INT32_MIN}, WidthRow{"Inf", INT32_MIN},
                                         WidthRow{"1e300", INT32_MIN}, WidthRow{"2147483648", INT32_MIN},
                                         WidthRow{"2147483647", INT32_MAX}));

// Ports beyond the end of the width list get width -1. The empty output width list leaves every
// output at -1.
TEST(GenericWidths, ShortWidthListLeavesTheRestDynamicallySized) {
    auto s = sized("ZEVK_TCC_PWM",
                   Dialog{.inCodes = "[0 0 0]", .outCodes = "[5 5]", .inWidths = "[4]", .outWidths = "[]"});
    EXPECT_EQ(s.input(0)["width"], 4);
    EXPECT_EQ(s.input(1)["width"], -1);
    EXPECT_EQ(s.input(2)["width"], -1);
    EXPECT_EQ(s.output(0)["width"], -1);
    EXPECT_EQ(s.output(1)["width"], -1);
    EXPECT_EQ(s.input(2)["dtype"], 0) << "the rest of the port is set up as usual";
}

// The port count comes from the code list, so width entries past it are never read.
TEST(GenericWidths, ExtraWidthEntriesAreIgnored) {
    auto s = sized("ZEVK_PGA", Dialog{.inCodes = "[3]", .inWidths = "[2 9 9]"});
    EXPECT_EQ(s.state()["sizes"][SZ_NUM_INPUT_PORTS], 1);
    EXPECT_EQ(s.input(0)["width"], 2);
}

// A cell width list is treated as having no entries, so every listed input keeps width -1.
TEST(GenericWidths, NonNumericWidthListHasNoEntries) {
    auto s = sized("ZEVK_TCC_PWM", Dialog{.inCodes = "[0 1]", .inWidths = "{2, 3}"});
    EXPECT_EQ(s.input(0)["width"], -1);
    EXPECT_EQ(s.input(1)["width"], -1);
}

// --- option bits --------------------------------------------------------------

struct OptionRow {
    const char* bits;
    int extraInput;
    int extraOutput;
};
void PrintTo(const OptionRow& r, std::ostream* os) { *os << "option bits " << r.bits; }

class Options : public testing::TestWithParam<OptionRow> {};

// Bit 0 of the options adds a boolean input and bit 1 a boolean output; 4 adds neither. -1 sets
// both bits, and -0.5 truncates to 0. NaN, Inf, 1e300 and 2147483651 become INT32_MIN, whose low
// two bits are clear. Only the first element of [1 2] counts, and a cell counts as 0.
TEST_P(Options, AddExtraBooleanPorts) {
    const OptionRow& row = GetParam();
    auto s = sized("ZEVK_MSI",
                   Dialog{.inCodes = "[-1 3]", .outCodes = "[4]", .inWidths = "[2 2]", .outWidths = "[2]",
                          .options = row.bits});
    const json st = s.state();
    ASSERT_EQ(st["sizes"][SZ_NUM_INPUT_PORTS], 2 + row.extraInput);
    ASSERT_EQ(st["sizes"][SZ_NUM_OUTPUT_PORTS], 1 + row.extraOutput);
    if (row.extraInput) {
        expectExtraInput(s.input(2));
        // The extra input is never marked required contiguous; only bus inputs are.
        EXPECT_EQ(s.input(2)["contiguous"], kNone);
    }
    if (row.extraOutput) expectExtraOutput(s.output(1));
    EXPECT_EQ(st["sizes"][SZ_OPTIONS], 0x2002) << "the options word replaces the bits, it is not ORed in";
}

INSTANTIATE_TEST_SUITE_P(Generic, Options,
                         testing::Values(OptionRow{"0", 0, 0}, OptionRow{"1", 1, 0}, OptionRow{"2", 0, 1},
                                         OptionRow{"3", 1, 1}, OptionRow{"2.9", 0, 1}, OptionRow{"4", 0, 0},
                                         OptionRow{"7", 1, 1}, OptionRow{"-1", 1, 1}, OptionRow{"-0.5", 0, 0},
                                         OptionRow{"[]", 0, 0}, OptionRow{"[1 2]", 1, 0},
                                         OptionRow{"NaN", 0, 0}, OptionRow{"Inf", 0, 0}, OptionRow{"1e300", 0, 0},
                                         OptionRow{"2147483651", 0, 0}, OptionRow{"int32(3)", 1, 1},
                                         OptionRow{"logical(1)", 1, 0}, OptionRow{"single(2)", 0, 1},
                                         OptionRow{"{3}", 0, 0}));

// With no listed ports and option bit 0, the extra input becomes input 0 with type 8 and width 1,
// and the output count is 0.
TEST(GenericOptions, EmptyInputListWithExtraInput) {
    auto s = sized("ZEVK_TCC_PWM", Dialog{.options = "1"});
    EXPECT_EQ(portOps(s.sizes), json::parse(R"([
        ["ssSetNumInputPorts", 1],
        ["ssSetInputPortDataType", 0, 8], ["ssSetInputPortWidth", 0, 1], ["ssSetInputPortDirectFeedThrough", 0, 1],
        ["ssSetNumOutputPorts", 0],
        ["ssSetNumSampleTimes", 1], ["ssSetOptions", 2]])"));
}

// --- parameters ----------------------------------------------------------------

TEST(GenericParams, OtherClassesAreReadByValue) {
    // Each parameter is read by its value whatever its class. int32 -7 becomes dynamic type -1.
    // The single widths 2.7 and -1 give 2 and -1, and int16(3) adds both extra ports. Input 0
    // shows every field the block leaves unset.
    auto s = sized("ZEVK_TCC_PWM", Dialog{.inCodes = "int32([-7 5])", .outCodes = "uint8([2])",
                                          .inWidths = "single([2.7 -1])", .outWidths = "logical([1])",
                                          .options = "int16(3)"});
    EXPECT_EQ(s.input(0), json::parse(R"({"width": 2, "dtype": -1, "dims": null, "feedthrough": 1,
        "contiguous": null, "overwritable": null, "optim": null, "complex": null, "acceptExpr": null,
        "outputExpr": null, "busAsStruct": null, "busMode": null, "busName": null})"));
    EXPECT_EQ(s.input(1)["width"], -1);
    EXPECT_EQ(s.input(1)["dtype"], 5);
    EXPECT_EQ(s.input(2)["dtype"], 8);
    EXPECT_EQ(s.output(0)["dtype"], 2);
    EXPECT_EQ(s.output(0)["width"], 1);
    EXPECT_EQ(s.output(1)["dtype"], 8);
}

// A cell, a struct or a sparse double as a code list lists no ports. Option bits 3 still add the
// extra input and output, and the sample time is still set.
TEST(GenericParams, NonNumericCodeListsListNoPorts) {
    std::vector<ArrayPtr> cases;
    cases.push_back(lit("{1, 2}"));
    cases.push_back(host::makeStruct());
    auto sparse = host::makeDouble({1, 2});
    sparse->sparse = true;
    cases.push_back(std::move(sparse));
    for (auto& codes : cases) {
        auto p = Dialog{.inWidths = "[1 1]", .outWidths = "[1 1]", .options = "3"}.params();
        p[0] = host::clone(codes.get());
        p[1] = host::clone(codes.get());
        auto s = sized("ZEVK_TCC_PWM", std::move(p));
        SCOPED_TRACE(host::toLiteral(codes.get()));
        const json st = s.state();
        EXPECT_EQ(st["sizes"][SZ_NUM_INPUT_PORTS], 1) << "only the extra input";
        EXPECT_EQ(st["sizes"][SZ_NUM_OUTPUT_PORTS], 1) << "only the extra output";
        EXPECT_EQ(s.input(0)["dtype"], 8);
        EXPECT_EQ(st["sizes"][SZ_NUM_SAMPLE_TIMES], 1);
    }
}

struct CountRow {
    const char* block;
    int given;
    int expected;
};
void PrintTo(const CountRow& r, std::ostream* os) { *os << r.block << " given " << r.given; }

class ParamCounts : public testing::TestWithParam<CountRow> {};

TEST_P(ParamCounts, WrongCountDeclaresTheExpectedCountOnly) {
    const CountRow& row = GetParam();
    // The extra parameter makes eight, which the resize cuts to the given count. Given 8 for a
    // seven-parameter block keeps all eight.
    auto p = Dialog{.inCodes = "[0]", .outCodes = "[0]", .inWidths = "[1]", .outWidths = "[1]", .options = "3",
                    .extra = "0"}
                 .params();
    // resize drops trailing parameters; 0 leaves none at all.
    p.resize(static_cast<size_t>(row.given));
    auto s = sized(row.block, std::move(p));
    const json st = s.state();
    EXPECT_EQ(st["sizes"][SZ_NUM_SFCN_PARAMS], row.expected);
    EXPECT_EQ(st["sizes"][SZ_NUM_INPUT_PORTS], 0);
    EXPECT_EQ(st["sizes"][SZ_NUM_OUTPUT_PORTS], 0);
    EXPECT_EQ(st["sizes"][SZ_NUM_SAMPLE_TIMES], 0);
    // A wrong count ends the sizes query after the declaration. No port, no sample time and no
    // options word of the block's own is set, and no parameter is marked not tunable.
    EXPECT_EQ(st["sizes"][SZ_OPTIONS], 0x2000) << "the glue's bit alone";
    EXPECT_EQ(st["notTunable"], json::array());
    EXPECT_EQ(portOps(s.sizes), json::array());
    EXPECT_FALSE(s.sizes.errorStatus);
    EXPECT_EQ(s.sizes.printed, "");
    // The command line agrees.
    auto p2 = Dialog{.extra = "0"}.params();
    p2.resize(static_cast<size_t>(row.given));
    std::vector<const mxArray*> raw;
    for (auto& a : p2) raw.push_back(a.get());
    auto v = host::commandLineSizes(block(row.block), raw).sizes();
    ASSERT_TRUE(v);
    EXPECT_EQ((*v)[SZ_NUM_SFCN_PARAMS], row.expected);
    EXPECT_EQ((*v)[SZ_NUM_INPUT_PORTS], 0);
}

INSTANTIATE_TEST_SUITE_P(Generic, ParamCounts,
                         testing::Values(CountRow{"ZEVK_TCC_PWM", 6, 7}, CountRow{"ZEVK_TCC_PWM", 8, 7},
                                         CountRow{"ZEVK_TCC_PWM", 0, 7}, CountRow{"ZEVK_BUS_SPI", 7, 8},
                                         CountRow{"ZEVK_BUS_I2C_MASTER", 7, 8},
                                         CountRow{"ZEVK_ADC_HighSpeed_SAR", 8, 7},
                                         CountRow{"ZEVK_PWM_HighSpeed_Override", 8, 7}));

TEST(GenericParams, EightParameterBlocksNeverReadParameterSeven) {
    json first;
    // Whatever parameter 7 holds, the state must match the first run's exactly, and no op reads
    // it. All eight parameters are still marked not tunable.
    for (const char* extra : {"0", "NaN", "{'x', 3}", "[1 2 3]", "'text'"}) {
        Dialog d{.inCodes = "[100 6]", .outCodes = "[3]", .inWidths = "[2 3]", .outWidths = "[4]",
                 .busNames = "{'BusA'}", .options = "3", .extra = extra};
        auto s = sized("ZEVK_BUS_SPI", d, withBuses());
        const json st = s.state();
        EXPECT_EQ(st["sizes"][SZ_NUM_SFCN_PARAMS], 8);
        EXPECT_EQ(st["notTunable"], json::parse("[0, 1, 2, 3, 4, 5, 6, 7]"));
        for (const auto& o : s.sizes.ops) EXPECT_NE(o, json::parse(R"(["ssGetSFcnParam", 7])"));
        if (first.is_null()) first = st;
        EXPECT_EQ(st, first) << "parameter 7 = " << extra;
    }
}

// --- bus ports ------------------------------------------------------------------

const Dialog kBusDialog{.inCodes = "[100]", .outCodes = "[101]", .inWidths = "[3]", .outWidths = "[2]",
                        .busNames = "{'BusA', 'BusB'}", .options = "3"};

// Input 0 (code 100) is set up as BusA; the option bits' extra input follows as input 1. Output 0
// (code 101) gets its width, then name, type 41 and the output requests, and the extra output
// follows.
TEST(GenericBus, FullHostSetsUpBothDirections) {
    for (const char* name : {"ZEVK_TCC_PWM", "ZEVK_PGA"}) {
        auto s = sized(name, kBusDialog, withBuses());
        SCOPED_TRACE(name);
        EXPECT_EQ(portOps(s.sizes),
                  joined({json::parse(R"([["ssSetNumInputPorts", 2], ["ssSetInputPortWidth", 0, 3]])"),
                          busInputOps(0, "BusA", 40), json::parse(R"([
            ["ssSetInputPortDataType", 1, 8], ["ssSetInputPortWidth", 1, 1], ["ssSetInputPortDirectFeedThrough", 1, 1],
            ["ssSetNumOutputPorts", 2],
            ["ssSetOutputPortWidth", 0, 2],
            ["request", 40, 0, "BusB"],
            ["ssSetOutputPortDataType", 0, 41],
            ["request", 80, 0, "BusB"],
            ["request", 81, 0, true],
            ["request", 130, 0, 1],
            ["ssSetOutputPortDataType", 1, 8], ["ssSetOutputPortWidth", 1, 1],
            ["ssSetNumSampleTimes", 1],
            ["ssSetOptions", 2]])")}));
        EXPECT_EQ(s.input(0)["busAsStruct"], true);
        EXPECT_EQ(s.input(0)["busMode"], 1);
        EXPECT_EQ(s.input(0)["contiguous"], 1);
        EXPECT_EQ(s.output(0)["busName"], "BusB");
        EXPECT_EQ(s.output(0)["busAsStruct"], true);
        EXPECT_EQ(s.output(0)["busMode"], 1);
        EXPECT_EQ(s.input(1)["busAsStruct"], kNone);
        EXPECT_EQ(s.input(1)["contiguous"], kNone) << "required contiguous only on bus inputs";
        // Name buffers obtained during the query must all be released by the block itself, leaving
        // nothing for the host to reclaim.
        EXPECT_EQ(s.sizes.callocReclaimed, 0u) << "every name buffer was freed by the block";
    }
}

TEST(GenericBus, BusModesOnlyWithTheBlockLink) {
    HostOptions o = withBuses();
    o.blockLink = false;
    auto s = sized("ZEVK_TCC_PWM", kBusDialog, o);
    for (const auto& op : s.sizes.ops) {
        // Without the block link, requests 129, 130 and 280 never happen. The bus type,
        // busAsStruct and the output name are still set.
        EXPECT_FALSE(op[0] == "request" && (op[1] == 129 || op[1] == 130 || op[1] == 280)) << op;
    }
    EXPECT_EQ(s.input(0)["dtype"], 40);
    EXPECT_EQ(s.input(0)["busAsStruct"], true);
    EXPECT_EQ(s.input(0)["busMode"], kNone);
    EXPECT_EQ(s.output(0)["busName"], "BusB");
}

TEST(GenericBus, SizesCallOnlySkipsRegistrationAlone) {
    HostOptions o = withBuses();
    // With sizesCallOnly, only the name request 40 and the port type setters are skipped, so both
    // bus ports keep a null dtype. The rest of the bus setup runs as usual.
    o.sizesCallOnly = true;
    auto s = sized("ZEVK_TCC_PWM", Dialog{.inCodes = "[100]", .outCodes = "[101]", .inWidths = "[3]",
                                          .outWidths = "[2]", .busNames = "{'BusA', 'BusB'}"},
                   o);
    EXPECT_EQ(portOps(s.sizes), json::parse(R"([
        ["ssSetNumInputPorts", 1],
        ["ssSetInputPortWidth", 0, 3],
        ["request", 86, 0, true],
        ["request", 129, 0, 1],
        ["ssSetInputPortRequiredContiguous", 0, 1],
        ["ssSetInputPortDirectFeedThrough", 0, 1],
        ["ssSetNumOutputPorts", 1],
        ["ssSetOutputPortWidth", 0, 2],
        ["request", 80, 0, "BusB"],
        ["request", 81, 0, true],
        ["request", 130, 0, 1],
        ["ssSetNumSampleTimes", 1],
        ["ssSetOptions", 2]])"));
    EXPECT_EQ(s.input(0)["dtype"], kNone);
    EXPECT_EQ(s.output(0)["dtype"], kNone);
}

TEST(GenericBus, SizesCallOnlyStillConvertsTheName) {
    HostOptions o;
    o.sizesCallOnly = true;
    // No bus is registered here, yet the non-text name still raises the error. The name is
    // converted before registration would be skipped.
    auto s = sized("ZEVK_TCC_PWM", Dialog{.inCodes = "[100]", .inWidths = "[1]", .busNames = "{7}"}, o);
    EXPECT_EQ(s.sizes.mexErrorId, "MATLAB:explore:invalidStringArray");
}

// A name is copied for the host up to a length no host registers; a longer
// one is refused like one that cannot be converted, so the call never holds
// a second copy of a huge parameter.
TEST(GenericBus, NameLongerThanAnyHostTakesIsNotCopied) {
    // Exactly 1<<20 characters is still copied and passed in a request. One character more raises
    // the same error as a name that cannot be converted.
    for (size_t length : {size_t(1) << 20, (size_t(1) << 20) + 1}) {
        const std::string name(length, 'B');
        auto s = sized("ZEVK_TCC_PWM", Dialog{.outCodes = "[100]", .outWidths = "[1]", .busNames = "{'" + name + "'}"},
                       withBuses());
        if (length == size_t(1) << 20) {
            EXPECT_FALSE(s.sizes.mexError);
            const auto requests = opsNamed(s.sizes, "request");
            EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [&](const json& r) { return r[3] == name; }));
        } else {
            EXPECT_EQ(s.sizes.mexErrorId, "MATLAB:explore:invalidStringArray");
        }
    }
}

TEST(GenericBus, CommandLineQueryMakesNoRequests) {
    // Lists of 2 inputs and 1 output plus option bits 3 give 3 and 2. No bus types are registered,
    // yet the query succeeds with the usual options word.
    auto r = commandLine("ZEVK_TCC_PWM", {"[100 -7]", "[101]", "[3 1]", "[2]", "{'BusA', 'BusB'}", "0.001", "3"});
    ASSERT_FALSE(r.mexError) << *r.mexError;
    const auto v = r.sizes().value();
    EXPECT_EQ(v[SZ_NUM_INPUT_PORTS], 3);
    EXPECT_EQ(v[SZ_NUM_OUTPUT_PORTS], 2);
    EXPECT_EQ(v[SZ_NUM_SAMPLE_TIMES], 1);
    EXPECT_EQ(v[SZ_OPTIONS], 0x2002);
}

TEST(GenericBus, MissingNameIsPrintedAndTheListGoesOn) {
    auto p = Dialog{.inCodes = "[100 101]", .outCodes = "[100 5]", .inWidths = "[2 3]", .outWidths = "[4 5]"}
                 .params();
    // Code 100 on input 0 and on output 0 both point at the unassigned element, so the message is
    // printed twice. Both ports keep their width but get no type, and the list goes on to code 101
    // (BusB, 41) and the sample time.
    auto cell = host::makeCell(1, 2);  // element 0 never assigned
    host::setCell(cell.get(), 1, host::makeChar("BusB"));
    p[4] = std::move(cell);
    auto s = sized("ZEVK_TCC_PWM", std::move(p), withBuses());
    EXPECT_EQ(s.sizes.printed, std::string(kMissingBusName) + kMissingBusName);
    EXPECT_FALSE(s.sizes.errorStatus);
    EXPECT_EQ(s.input(0)["width"], 2);
    EXPECT_EQ(s.input(0)["dtype"], kNone);
    EXPECT_EQ(s.input(0)["feedthrough"], 1);
    EXPECT_EQ(s.input(0)["busAsStruct"], kNone);
    EXPECT_EQ(s.input(1)["dtype"], 41);
    EXPECT_EQ(s.output(0)["width"], 4);
    EXPECT_EQ(s.output(0)["dtype"], kNone);
    EXPECT_EQ(s.output(0)["busName"], kNone);
    EXPECT_EQ(s.output(1)["dtype"], 5);
    EXPECT_EQ(s.state()["sizes"][SZ_NUM_SAMPLE_TIMES], 1);
}

TEST(GenericBus, NamesThatAreNotACellAreAllMissing) {
    for (const char* names : {"[7 8]", "'AB'"}) {
        SCOPED_TRACE(names);
        // [7 8] and 'AB' each have two elements, which decides which codes count as bus codes.
        auto s = sized("ZEVK_PGA", Dialog{.inCodes = "[101 102]", .inWidths = "[1 1]", .busNames = names},
                       withBuses());
        // 101 is within the element count, so it is a bus code whose name is missing; 102 is beyond it.
        EXPECT_EQ(s.sizes.printed, kMissingBusName);
        EXPECT_EQ(s.input(0)["dtype"], kNone);
        EXPECT_EQ(s.input(1)["dtype"], kNone);
        EXPECT_EQ(s.input(1)["feedthrough"], 1);
        EXPECT_EQ(s.state()["sizes"][SZ_OPTIONS], 0x2002);
    }
}

TEST(GenericBus, NameThatIsNotTextRaisesAndLeaksNothing) {
    struct Row {
        const char* codesIn;
        const char* codesOut;
        const char* names;
        int inputsSetUp;  // inputs whose width was set before the error
    };
    // The error fires at the first bus port. Row one fails on input 1 after inputs 0 and 1 had
    // their widths set. Row two fails on input 0 after its width. Row three fails on the output
    // after input 0 was set.
    for (const Row& row : {Row{"[0 100]", "[]", "{5}", 2}, Row{"[100]", "[]", "{{'BusA'}}", 1},
                           Row{"[0]", "[100]", "{int8(65)}", 1}}) {
        SCOPED_TRACE(row.names);
        auto s = sized("ZEVK_TCC_PWM",
                       Dialog{.inCodes = row.codesIn, .outCodes = row.codesOut, .inWidths = "[1 1]",
                              .outWidths = "[1]", .busNames = row.names},
                       withBuses());
        EXPECT_EQ(s.sizes.mexErrorId, "MATLAB:explore:invalidStringArray");
        EXPECT_EQ(s.sizes.mexError, "Could not convert string data.");
        EXPECT_EQ(s.sizes.callocReclaimed, 0u) << "the name buffer is freed before the error";
        EXPECT_EQ(opsNamed(s.sizes, "ssSetInputPortWidth").size(), static_cast<size_t>(row.inputsSetUp));
        EXPECT_TRUE(opsNamed(s.sizes, "ssSetNumSampleTimes").empty()) << "nothing after the error runs";
        EXPECT_TRUE(opsNamed(s.sizes, "ssSetOptions").empty());
    }
    // The command-line query fails the same way on a name that is not text.
    auto r = commandLine("ZEVK_PGA", {"[100]", "[]", "[1]", "[]", "{[]}", "0.001", "0"});
    EXPECT_EQ(r.mexErrorId, "MATLAB:explore:invalidStringArray");
}

TEST(GenericBus, RegistrationFailingOnSecondOfThreeInputs) {
    HostOptions o;
    // BusB is not registered, so setup stops at its request on input 1. That input has its width
    // but no type or feedthrough, and input 2 is never reached.
    o.busTypes = {{"BusA", 40}, {"BusC", 42}};
    auto s = sized("ZEVK_TCC_PWM",
                   Dialog{.inCodes = "[100 101 102]", .outCodes = "[0]", .inWidths = "[1 2 3]", .outWidths = "[1]",
                          .busNames = "{'BusA', 'BusB', 'BusC'}"},
                   o);
    EXPECT_EQ(portOps(s.sizes),
              joined({json::parse(R"([["ssSetNumInputPorts", 3], ["ssSetInputPortWidth", 0, 1]])"),
                      busInputOps(0, "BusA", 40),
                      json::parse(R"([["ssSetInputPortWidth", 1, 2], ["request", 40, 0, "BusB"]])")}));
    const json st = s.state();
    EXPECT_EQ(st["sizes"][SZ_NUM_INPUT_PORTS], 3);
    // Nothing after the failed registration runs: no output count, no sample time, and only the
    // 0x2000 options bit.
    EXPECT_EQ(st["sizes"][SZ_NUM_OUTPUT_PORTS], 0);
    EXPECT_EQ(st["sizes"][SZ_NUM_SAMPLE_TIMES], 0);
    EXPECT_EQ(st["sizes"][SZ_OPTIONS], 0x2000);
    EXPECT_EQ(s.input(1)["dtype"], kNone);
    EXPECT_EQ(s.input(1)["feedthrough"], kNone);
    EXPECT_EQ(s.input(2)["width"], kNone);
    EXPECT_FALSE(s.sizes.errorStatus) << "no message of the block's own";
    EXPECT_EQ(s.sizes.printed, "");
    EXPECT_EQ(s.sizes.callocReclaimed, 0u);
}

TEST(GenericBus, RegistrationFailingOnAnOutput) {
    // The all-dynamic input is never a bus, so the extra input (type 8) is set before outputs. The
    // unregistered name stops at output 1 after its width was set. The output count of 4 had
    // already been declared.
    auto s = sized("ZEVK_PWM_HighSpeed_Override",
                   Dialog{.inCodes = "[100]", .outCodes = "[3 100 4]", .inWidths = "[1]", .outWidths = "[1 1 1]",
                          .busNames = "{'Unknown'}", .options = "3"});
    const json st = s.state();
    EXPECT_EQ(st["sizes"][SZ_NUM_INPUT_PORTS], 2);
    EXPECT_EQ(st["sizes"][SZ_NUM_OUTPUT_PORTS], 4);
    EXPECT_EQ(s.input(1)["dtype"], 8);
    EXPECT_EQ(s.output(0)["dtype"], 3);
    EXPECT_EQ(s.output(1)["width"], 1);
    EXPECT_EQ(s.output(1)["busName"], kNone);
    EXPECT_EQ(s.output(2)["width"], kNone);
    EXPECT_EQ(s.output(3)["dtype"], kNone) << "the extra output is not reached";
    EXPECT_EQ(st["sizes"][SZ_NUM_SAMPLE_TIMES], 0);
}

// --- port counts ------------------------------------------------------------------

TEST(GenericPortCounts, RefusedCountEndsTheMethod) {
    HostOptions in;
    in.refuseInputPorts = true;
    // A refused input count ends the query right after the count is set.
    auto s = sized("ZEVK_TCC_PWM", Dialog{.inCodes = "[0]", .outCodes = "[0]", .inWidths = "[1]", .outWidths = "[1]"},
                   in);
    EXPECT_EQ(portOps(s.sizes), json::parse(R"([["ssSetNumInputPorts", 1]])"));

    HostOptions out;
    out.refuseOutputPorts = true;
    // A refused output count comes after every input is set up, and ends the query before the
    // sample times.
    s = sized("ZEVK_TCC_PWM", Dialog{.inCodes = "[0]", .outCodes = "[0]", .inWidths = "[1]", .outWidths = "[1]"},
              out);
    const json ops = portOps(s.sizes);
    EXPECT_EQ(ops.back(), json::parse(R"(["ssSetNumOutputPorts", 1])"));
    EXPECT_EQ(s.input(0)["dtype"], 0);
    EXPECT_EQ(s.state()["sizes"][SZ_NUM_SAMPLE_TIMES], 0);
}

struct LongRow {
    size_t entries;
    const char* options;
    int inputs;
    int outputs;
};
void PrintTo(const LongRow& r, std::ostream* os) { *os << r.entries << " entries, option bits " << r.options; }

class LongLists : public testing::TestWithParam<LongRow> {};

// Port counts are full 32-bit counts: no list is wrapped at 256.
TEST_P(LongLists, CountEveryEntry) {
    const LongRow& row = GetParam();
    // Every code is 3 and every width 2. The last listed port and any extra port are checked,
    // along with the feedthrough count.
    const std::string codes = repeated("3", row.entries);
    const std::string widths = repeated("2", row.entries);
    const Dialog d{.inCodes = codes, .outCodes = codes, .inWidths = widths, .outWidths = widths,
                   .options = row.options};
    auto s = sized("ZEVK_PGA", d);
    const json st = s.state();
    ASSERT_EQ(st["sizes"][SZ_NUM_INPUT_PORTS], row.inputs);
    ASSERT_EQ(st["sizes"][SZ_NUM_OUTPUT_PORTS], row.outputs);
    const size_t last = row.entries - 1;
    EXPECT_EQ(s.input(last)["dtype"], 3);
    EXPECT_EQ(s.input(last)["width"], 2);
    EXPECT_EQ(s.output(last)["dtype"], 3);
    if (row.inputs > static_cast<int>(row.entries)) expectExtraInput(s.input(row.entries));
    if (row.outputs > static_cast<int>(row.entries)) expectExtraOutput(s.output(row.entries));
    // Each input, the extra one included, gets exactly one feedthrough call.
    EXPECT_EQ(opsNamed(s.sizes, "ssSetInputPortDirectFeedThrough").size(), static_cast<size_t>(row.inputs));

    const auto params = d.params();
    std::vector<const mxArray*> raw;
    for (auto& a : params) raw.push_back(a.get());
    const auto v = host::commandLineSizes(block("ZEVK_PGA"), raw).sizes();
    ASSERT_TRUE(v);
    EXPECT_EQ((*v)[SZ_NUM_INPUT_PORTS], row.inputs) << "the standalone record counts the same";
}

// 255 entries with option bits 3 reach 256 ports each. 300 entries with option bit 0 give 301
// inputs and 300 outputs.
INSTANTIATE_TEST_SUITE_P(Generic, LongLists,
                         testing::Values(LongRow{255, "3", 256, 256}, LongRow{256, "0", 256, 256},
                                         LongRow{300, "0", 300, 300}, LongRow{300, "1", 301, 300}));

}  // namespace
}  // namespace zevk::test
