// The three UART blocks through the loader: their layouts, the data types
// each port accepts, the defaults, the receive block's dimension methods,
// and dialogs outside the 0/1 settings.
#include <string>
#include <vector>

#include "tests/support.h"

namespace zevk::test {
namespace {

// Status for a proposed type id that the port does not accept; the proposal tests expect the
// port's type to stay as it was.
const char kInvalidType[] = "Invalid input or output port data type";
// Statuses for a type call on a port outside the data ports, such as the boolean port, an index
// past the last port, or -1.
const char kInvalidInputCall[] = "Invalid call to mdlSetInputPortDataType";
const char kInvalidOutputCall[] = "Invalid call to mdlSetOutputPortDataType";

// Every port the block registered has its width and data type.
void expectEveryPortConfigured(const Sized& s, const std::string& label) {
    const json state = s.state();
    // A port whose width or data type is still null was registered but never configured; the
    // message names the label, side and index.
    for (const char* side : {"inputs", "outputs"}) {
        for (size_t i = 0; i < state[side].size(); ++i) {
            EXPECT_FALSE(state[side][i]["width"].is_null()) << label << ": " << side << " " << i;
            EXPECT_FALSE(state[side][i]["dtype"].is_null()) << label << ": " << side << " " << i;
        }
    }
}

// Builds the same width/dtype object that shapes() emits, so a whole side compares in one
// expectation; -1 stands for a dynamic width or type.
json port(int width, int dtype) { return {{"width", width}, {"dtype", dtype}}; }

// Width and data type of each port on one side.
json shapes(const Sized& s, const char* side) {
    const json state = s.state();
    json out = json::array();
    // Other fields, such as feedthrough, contiguous or dims, are dropped so they cannot make a
    // shape comparison fail.
    for (const json& p : state[side]) out.push_back({{"width", p["width"]}, {"dtype", p["dtype"]}});
    return out;
}

// One type proposal: port index, proposed type id and expected status.
struct Proposal {
    int port;
    int id;
    std::string error;  // empty: accepted
};

// Each proposal on a fresh record, so an accepted one cannot mask the next.
void expectProposals(const std::string& name, std::initializer_list<std::string_view> params, double flag,
                     const std::vector<Proposal>& proposals) {
    for (const Proposal& p : proposals) {
        auto s = sized(name, params);
        // Flag 113 proposes an input type and is checked against inputs; any other flag, 114 in
        // these tests, is checked against outputs.
        const char* side = flag == 113 ? "inputs" : "outputs";
        const json before = s.state()[side];
        CallResult r = s->method(flag, p.port, p.id);
        const std::string label = name + " port " + std::to_string(p.port) + " id " + std::to_string(p.id);
        EXPECT_EQ(r.errorStatus.value_or(""), p.error) << label;
        if (p.error.empty()) {
            // An accepted proposal must leave the port with exactly the proposed id; at() is
            // reached only here, where the port is expected to exist.
            EXPECT_EQ(s.state()[side].at(static_cast<size_t>(p.port))["dtype"], p.id) << label;
        } else {
            EXPECT_EQ(s.state()[side], before) << label;  // a rejected port keeps its type
        }
    }
}

// --- ZEVK_UART_Rx ------------------------------------------------------------

TEST(UartRx, LeadingPortLayoutAndDefaults) {
    // Leading setting 1 with option 2 gives no inputs and three outputs. They are a width-1 port
    // of dynamic type, a data port of dynamic width and type 3, and a width-1 port of type 8.
    auto s = sized("ZEVK_UART_Rx", {"0.01", "1", "-1", "2"});
    EXPECT_EQ(s.state()["sizes"][SZ_NUM_INPUT_PORTS], 0);
    EXPECT_EQ(shapes(s, "outputs"), json({port(1, -1), port(-1, 3), port(1, 8)}));
    EXPECT_EQ(s.state()["sizes"][SZ_OPTIONS], 0x2002u);
    EXPECT_EQ(s.state()["sizes"][SZ_NUM_SAMPLE_TIMES], 1);
    // The receive block registers dimension methods, unlike the Tx block.
    EXPECT_TRUE(s.state()["dimensionMethods"]);

    // Method 131 replaces only the dynamic data width, giving output 1 a width of 10.
    CallResult dims = s->method(131);
    EXPECT_FALSE(dims.errorStatus);
    EXPECT_EQ(opsNamed(dims, "ssSetOutputPortWidth"), std::vector<json>({{"ssSetOutputPortWidth", 1, 10}}));
    // Method 132 then gives the leading port type 5; the other two types were already fixed.
    CallResult types = s->method(132);
    EXPECT_FALSE(types.errorStatus);
    EXPECT_EQ(shapes(s, "outputs"), json({port(1, 5), port(10, 3), port(1, 8)}));
}

TEST(UartRx, DataWidthAndDefaultWidth) {
    struct Row {
        std::string_view lead, width;
        int declared, afterDefault;
    };
    // The width parameter is truncated toward zero, and a negative result declares -1, which
    // method 131 turns into 10; 0 and positive widths are kept. For example, -3 declares -1 and
    // then 10, -0.5 truncates to 0 and stays 0, and [4 9] uses its first element 4.
    for (const Row& row : std::vector<Row>{{"0", "0", 0, 0},
                                           {"0", "5.7", 5, 5},
                                           {"0", "-3", -1, 10},
                                           {"1", "-1", -1, 10},
                                           // Truncated before the sign test.
                                           {"0", "-0.5", 0, 0},
                                           {"0", "NaN", -1, 10},
                                           {"0", "[]", 0, 0},
                                           {"1", "[4 9]", 4, 4}}) {
        auto s = sized("ZEVK_UART_Rx", {"0.01", row.lead, row.width, "0"});
        // The data port is output 0 without the leading port and output 1 with it.
        const size_t data = row.lead == "0" ? 0 : 1;
        const std::string label = std::string(row.lead) + " / " + std::string(row.width);
        EXPECT_EQ(s.output(data)["width"], row.declared) << label;
        s->method(131);
        EXPECT_EQ(s.output(data)["width"], row.afterDefault) << label;
        // With a leading port present, its width stays 1 through the default.
        if (data == 1) {
            EXPECT_EQ(s.output(0)["width"], 1) << label;
        }
    }
}

TEST(UartRx, OptionBitsAddBooleanPorts) {
    // With leading setting 0, option 3 adds a boolean input of width 1, type 8 and direct
    // feedthrough. The outputs are then the 8-wide data port and a boolean output.
    auto s = sized("ZEVK_UART_Rx", {"0.01", "0", "8", "3"});
    ASSERT_EQ(s.state()["inputs"].size(), 1u);
    EXPECT_EQ(s.input(0)["width"], 1);
    EXPECT_EQ(s.input(0)["dtype"], 8);
    EXPECT_EQ(s.input(0)["feedthrough"], 1);
    EXPECT_EQ(shapes(s, "outputs"), json({port(8, 3), port(1, 8)}));
    // The input's type method is there and does nothing.
    CallResult r = s->method(113, 0, 3);
    EXPECT_FALSE(r.errorStatus);
    EXPECT_EQ(s.input(0)["dtype"], 8);
    // Even a port index past the only input is answered without error.
    EXPECT_FALSE(s->method(113, 5, 0).errorStatus);
}

TEST(UartRx, OutputDataTypeProposals) {
    // With the leading port, output 0 accepts types 5, 2 and 4, and output 1 accepts 3 and 2; any
    // other id gets kInvalidType. The boolean output 2 answers every id with kInvalidOutputCall.
    expectProposals("ZEVK_UART_Rx", {"0.01", "1", "-1", "2"}, 114,
                    {{0, 5, ""},
                     {0, 2, ""},
                     {0, 4, ""},
                     {0, 7, kInvalidType},
                     {0, 8, kInvalidType},
                     {1, 3, ""},
                     {1, 2, ""},
                     {1, 5, kInvalidType},
                     {2, 8, kInvalidOutputCall},
                     {2, 3, kInvalidOutputCall}});
    // Without the leading port the data port is output 0 and takes 3 and 2 but not 5, and output 1
    // is the boolean port.
    expectProposals("ZEVK_UART_Rx", {"0.01", "0", "4", "2"}, 114,
                    {{0, 3, ""}, {0, 2, ""}, {0, 5, kInvalidType}, {1, 3, kInvalidOutputCall}});
}

// Any non-zero leading setting is the leading layout, in every method.
TEST(UartRx, LeadingSettingOtherThanZeroOrOne) {
    // 0.5 and -0.9 truncate to 0 and take the layout without the leading port, while 2, -1, NaN
    // and 1e10 keep it. The boolean output therefore sits at index 2 or 1.
    for (std::string_view lead : {"2", "-1", "NaN", "1e10", "0.5", "-0.9"}) {
        auto s = sized("ZEVK_UART_Rx", {"0.01", lead, "-1", "2"});
        const std::string label(lead);
        expectEveryPortConfigured(s, label);
        const bool leading = !(lead == "0.5" || lead == "-0.9");
        EXPECT_EQ(s.state()["outputs"].size(), leading ? 3u : 2u) << label;
        s->method(131);
        s->method(132);
        EXPECT_EQ(shapes(s, "outputs"), leading ? json({port(1, 5), port(10, 3), port(1, 8)})
                                                : json({port(10, 3), port(1, 8)}))
            << label;
        // The boolean output rejects a type call in either layout.
        EXPECT_EQ(s->method(114, leading ? 2 : 1, 8).errorStatus.value_or(""), kInvalidOutputCall) << label;
    }
}

TEST(UartRx, DimensionMethodsPassTheOfferThrough) {
    // Dimension offers pass straight to the port. Method 127 gives output 1 a width of 6 and dims
    // [2 3], and method 126 gives input 0 dims [2 3].
    auto s = sized("ZEVK_UART_Rx", {"0.01", "1", "-1", "1"});
    int32_t sizes[2] = {2, 3};
    DimsInfo_T dims{6, 2, sizes, nullptr};
    CallResult out = s->method(127, 1, 0, &dims);
    EXPECT_FALSE(out.errorStatus);
    EXPECT_EQ(s.output(1)["width"], 6);
    EXPECT_EQ(s.output(1)["dims"], json({2, 3}));
    CallResult in = s->method(126, 0, 0, &dims);
    EXPECT_FALSE(in.errorStatus);
    EXPECT_EQ(s.input(0)["dims"], json({2, 3}));
    // A propagated width is kept by the default.
    s->method(131);
    EXPECT_EQ(s.output(1)["width"], 6);
    // Width calls are the dimension methods' business.
    EXPECT_EQ(s->method(115).errorStatus.value_or(""), "Unexpected call to mdlSetInputPortWidth");
    EXPECT_EQ(s->method(116).errorStatus.value_or(""), "Unexpected call to mdlSetOutputPortWidth");

    HostOptions noSetter;
    // With the host's dimension setter off, the offer is still answered without error, but output
    // 1 keeps its dynamic width of -1.
    noSetter.dimensionSetter = false;
    auto plain = sized("ZEVK_UART_Rx", {"0.01", "1", "-1", "0"}, noSetter);
    EXPECT_FALSE(plain->method(127, 1, 0, &dims).errorStatus);
    EXPECT_EQ(plain.output(1)["width"], -1);
}

// --- ZEVK_UART_Tx ------------------------------------------------------------

TEST(UartTx, LeadingInputLayout) {
    // Tx with option 1 and leading setting 1 gives three direct-feedthrough inputs, and only the
    // dynamic data port at index 1 asks for contiguous input. There are no outputs and no
    // dimension methods.
    auto s = sized("ZEVK_UART_Tx", {"0.01", "1", "1", "0"});
    const json inputs = s.state()["inputs"];
    ASSERT_EQ(inputs.size(), 3u);
    EXPECT_EQ(shapes(s, "inputs"), json({port(1, -1), port(-1, -1), port(1, 8)}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(inputs[static_cast<size_t>(i)]["feedthrough"], 1) << i;
    EXPECT_EQ(inputs[1]["contiguous"], 1);
    EXPECT_TRUE(inputs[0]["contiguous"].is_null());
    EXPECT_EQ(s.state()["outputs"], json::array());
    EXPECT_EQ(s.state()["sizes"][SZ_OPTIONS], 0x2002u);
    EXPECT_FALSE(s.state()["dimensionMethods"]);

    // Method 132 defaults the leading input to type 5 and the data input to type 3, and the data
    // width stays dynamic.
    s->method(132);
    EXPECT_EQ(shapes(s, "inputs"), json({port(1, 5), port(-1, 3), port(1, 8)}));
}

TEST(UartTx, OutputsFromParameterThreeAndBitOne) {
    // Parameter 3 equal to 1 adds an output of width 1 and type 5 ahead of the boolean output that
    // option 2 brings.
    auto both = sized("ZEVK_UART_Tx", {"0.01", "2", "0", "1"});
    EXPECT_EQ(shapes(both, "outputs"), json({port(1, 5), port(1, 8)}));
    auto boolOnly = sized("ZEVK_UART_Tx", {"0.01", "2", "0", "0"});
    EXPECT_EQ(shapes(boolOnly, "outputs"), json({port(1, 8)}));
    // Option 2 adds no boolean input, so the only input is the dynamic data port.
    EXPECT_EQ(shapes(boolOnly, "inputs"), json({port(-1, -1)}));
    // With no type-5 output, the output type call is answered as unexpected rather than with
    // kInvalidOutputCall.
    EXPECT_EQ(boolOnly->method(114, 0, 8).errorStatus.value_or(""), "Unexpected call to mdlSetOutputPortDataType");
}

TEST(UartTx, InputDataTypeProposals) {
    // Leading input 0 accepts types 7, 3 and 5, and data input 1 accepts 2 and 3. Other ids get
    // kInvalidType, and indices 2, 3 and -1 all get kInvalidInputCall.
    expectProposals("ZEVK_UART_Tx", {"0.01", "1", "1", "0"}, 113,
                    {{0, 7, ""},
                     {0, 3, ""},
                     {0, 5, ""},
                     {0, 2, kInvalidType},
                     {0, 6, kInvalidType},
                     {1, 2, ""},
                     {1, 3, ""},
                     {1, 5, kInvalidType},
                     // The boolean port and beyond: answered like the other layout.
                     {2, 8, kInvalidInputCall},
                     {3, 3, kInvalidInputCall},
                     {-1, 3, kInvalidInputCall}});
    // Without the leading input the data port is input 0 and accepts 2 and 3, and input 1 is the
    // boolean port.
    expectProposals("ZEVK_UART_Tx", {"0.01", "1", "0", "0"}, 113,
                    {{0, 2, ""}, {0, 3, ""}, {0, 5, kInvalidType}, {1, 8, kInvalidInputCall}});
}

TEST(UartTx, DataPortDefaultWithoutLeadingInput) {
    auto s = sized("ZEVK_UART_Tx", {"0.01", "0", "0", "0"});
    // Method 132 gives the dynamic data input type 3 when nothing was propagated.
    s->method(132);
    EXPECT_EQ(shapes(s, "inputs"), json({port(-1, 3)}));
    // A propagated type is kept.
    auto typed = sized("ZEVK_UART_Tx", {"0.01", "0", "0", "0"});
    typed->method(113, 0, 2);
    typed->method(132);
    EXPECT_EQ(typed.input(0)["dtype"], 2);
}

// Ports exist for exactly 1 only; counts, propagation and defaults all
// follow the ports that exist.
TEST(UartTx, FlagsOtherThanZeroOrOne) {
    struct Row {
        std::string_view leading, output;
        size_t inputs, outputs;
    };
    // 2, 0.5, -1, NaN and [] add no port, while [1 1] counts as 1. Option 3 always brings one
    // boolean input and one boolean output, hence the minimum of two inputs and one output.
    for (const Row& row : std::vector<Row>{{"2", "0", 2, 1},
                                           {"0.5", "0", 2, 1},
                                           {"-1", "0", 2, 1},
                                           {"NaN", "0", 2, 1},
                                           {"0", "2", 2, 1},
                                           {"0", "0.5", 2, 1},
                                           {"1", "[1 1]", 3, 2},
                                           {"[]", "[]", 2, 1}}) {
        const std::string label = std::string(row.leading) + " / " + std::string(row.output);
        auto s = sized("ZEVK_UART_Tx", {"0.01", "3", row.leading, row.output});
        EXPECT_EQ(s.state()["inputs"].size(), row.inputs) << label;
        EXPECT_EQ(s.state()["outputs"].size(), row.outputs) << label;
        expectEveryPortConfigured(s, label);
        // The data input sits at index 1 when the leading input exists and at 0 otherwise, and the
        // boolean input follows it.
        const int data = row.inputs == 3 ? 1 : 0;
        EXPECT_EQ(s.input(static_cast<size_t>(data))["contiguous"], 1) << label;
        EXPECT_FALSE(s->method(113, data, 2).errorStatus) << label;
        EXPECT_EQ(s->method(113, data + 1, 8).errorStatus.value_or(""), kInvalidInputCall) << label;
        // After the default, the boolean input still has type 8.
        s->method(132);
        EXPECT_EQ(s.input(static_cast<size_t>(data + 1))["dtype"], 8) << label;
    }
}

// --- ZEVK_UART_TxMatlab ------------------------------------------------------

TEST(UartTxMatlab, OneDynamicInputPerElement) {
    // Each element of parameter 1 adds one input of dynamic width and type, as [7 7 7] here and [1
    // 2 3 4] on the command line show. The block sets zero outputs with one explicit call.
    auto s = sized("ZEVK_UART_TxMatlab", {"0.01", "[7 7 7]"});
    EXPECT_EQ(shapes(s, "inputs"), json({port(-1, -1), port(-1, -1), port(-1, -1)}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.input(static_cast<size_t>(i))["feedthrough"], 1);
    EXPECT_EQ(opsNamed(s.sizes, "ssSetNumOutputPorts"), std::vector<json>({{"ssSetNumOutputPorts", 0}}));
    EXPECT_EQ(s.state()["sizes"][SZ_OPTIONS], 0x2002u);
    EXPECT_EQ(s.state()["sizes"][SZ_NUM_SAMPLE_TIMES], 1);

    s->method(113, 1, 0);  // double
    // Method 132 gives inputs 0 and 2 type 5 and keeps the proposed 0 on input 1.
    s->method(132);
    EXPECT_EQ(shapes(s, "inputs"), json({port(-1, 5), port(-1, 0), port(-1, 5)}));
}

TEST(UartTxMatlab, InputDataTypeProposals) {
    std::vector<Proposal> proposals;
    // Input 2 accepts ids 0 to 5 and rejects 6 to 9 and -1; with three inputs, indices 3 and -1
    // are out of range.
    for (int id = 0; id <= 5; ++id) proposals.push_back({2, id, ""});
    for (int id : {6, 7, 8, 9, -1}) proposals.push_back({2, id, kInvalidType});
    proposals.push_back({3, 0, kInvalidInputCall});
    proposals.push_back({-1, 0, kInvalidInputCall});
    expectProposals("ZEVK_UART_TxMatlab", {"0.01", "[1 2 3]"}, 113, proposals);
}

TEST(UartTxMatlab, PortCountIsNotLimitedToEightBits) {
    std::string many = "[";
    // Three hundred elements give 300 inputs, more than an 8-bit count holds, and the last input,
    // 299, still takes a type.
    for (int i = 0; i < 300; ++i) many += "1 ";
    many += "]";
    auto s = sized("ZEVK_UART_TxMatlab", {"0.01", many});
    EXPECT_EQ(s.state()["inputs"].size(), 300u);
    expectEveryPortConfigured(s, "300 inputs");
    EXPECT_FALSE(s->method(113, 299, 3).errorStatus);
    // An empty matrix gives no inputs but still the 0x2002 options word.
    auto none = sized("ZEVK_UART_TxMatlab", {"0.01", "[]"});
    EXPECT_EQ(none.state()["inputs"], json::array());
    EXPECT_EQ(none.state()["sizes"][SZ_OPTIONS], 0x2002u);
}

// --- all three ---------------------------------------------------------------

TEST(Uart, WrongParameterCountOrRefusedPorts) {
    struct Case {
        const char* name;
        std::vector<std::string_view> params;
    };
    for (const Case& c : std::vector<Case>{{"ZEVK_UART_Rx", {"0.01", "1", "4", "3"}},
                                           {"ZEVK_UART_Tx", {"0.01", "3", "1", "1"}},
                                           {"ZEVK_UART_TxMatlab", {"0.01", "[1 2]"}}}) {
        std::vector<ArrayPtr> params;
        for (auto p : c.params) params.push_back(lit(p));
        // One extra parameter makes the block declare its own count and stop before any port,
        // leaving the options word at the glue's 0x2000 bit alone.
        params.push_back(lit("0"));
        auto extra = sized(c.name, std::move(params));
        // The declared count is the block's own, one less than the number given.
        EXPECT_EQ(extra.state()["sizes"][SZ_NUM_SFCN_PARAMS], static_cast<int>(c.params.size())) << c.name;
        EXPECT_TRUE(opsNamed(extra.sizes, "ssSetNumInputPorts").empty()) << c.name;
        EXPECT_EQ(extra.state()["sizes"][SZ_OPTIONS], 0x2000u) << c.name;

        // A refused input count stops the block before outputs, and a refused output count right
        // after them; neither reaches the sample times or options.
        for (bool refuseInputs : {true, false}) {
            HostOptions host;
            (refuseInputs ? host.refuseInputPorts : host.refuseOutputPorts) = true;
            std::vector<ArrayPtr> again;
            for (auto p : c.params) again.push_back(lit(p));
            auto s = sized(c.name, std::move(again), host);
            EXPECT_EQ(opsNamed(s.sizes, "ssSetNumOutputPorts").size(), refuseInputs ? 0u : 1u) << c.name;
            EXPECT_TRUE(opsNamed(s.sizes, "ssSetNumSampleTimes").empty()) << c.name;
            EXPECT_EQ(s.state()["sizes"][SZ_OPTIONS], 0x2000u) << c.name;
        }
    }
}

TEST(Uart, CommandLineSizesVectors) {
    // Rx with option 3 reports one input and three outputs.
    const auto rx = sizesVector("ZEVK_UART_Rx", {"0.01", "1", "-1", "3"});
    expectSizes(rx, {{SZ_NUM_INPUT_PORTS, 1}, {SZ_NUM_OUTPUT_PORTS, 3}, {SZ_NUM_SFCN_PARAMS, 4}, {SZ_OPTIONS, 0x2002}});
    // Tx with option 3, the leading input and the type-5 output reports three inputs and two
    // outputs.
    const auto tx = sizesVector("ZEVK_UART_Tx", {"0.01", "3", "1", "1"});
    expectSizes(tx, {{SZ_NUM_INPUT_PORTS, 3}, {SZ_NUM_OUTPUT_PORTS, 2}});
    // TxMatlab with four elements reports four inputs.
    const auto txm = sizesVector("ZEVK_UART_TxMatlab", {"0.01", "[1 2 3 4]"});
    expectSizes(txm, {{SZ_NUM_INPUT_PORTS, 4}, {SZ_NUM_OUTPUT_PORTS, 0}, {SZ_NUM_SFCN_PARAMS, 2}});
}

}  // namespace
}  // namespace zevk::test
