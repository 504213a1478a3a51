// The block reference as data: families, summaries and dialog parameters.
// Every text here ends up in help files, docs/blocks.md and `zevk describe`.
#include "tools/zevk/reference/reference.h"

#include <stdexcept>

#include "engine/fixed_ports.h"
#include "engine/generic_kinds.h"
#include "glue/protocol.h"

namespace zevk::reference {

namespace {

constexpr std::string_view kTypeCodes = "Type codes";
constexpr std::string_view kOptionBits = "Option bits";
constexpr std::string_view kWidths = "Widths";
constexpr std::string_view kDimensions = "Dimension records";
constexpr std::string_view kSampleTime = "Sample time";
constexpr std::string_view kTypeIds = "Data type ids";

const Parameter kSampleTimeParam{
    "sample_time", "Sample time of the block.",
    "The period, or [period offset]. -1 inherits the period from the driving block. More than two elements is "
    "an error; an empty value leaves the host's sample time.",
    "0.01"};
const Parameter kOptions{"options", "Option bits: extra boolean ports.",
                         "0 none; 1 adds a boolean input port after the listed inputs; 2 adds a boolean output "
                         "port after the listed outputs; 3 both. Other bits are ignored.",
                         "0"};
const Parameter kBusNames{"bus_names", "Names of the bus types that the codes 100 and up select.",
                          "A cell array of bus object names: code 100 selects the first, 101 the second, and so on. "
                          "{} when no port is a bus.",
                          "{}"};
const Parameter kOutputCodes{"output_types", "Type code of each listed output port; one port per entry.",
                             "0 to 8 a built-in type; 100+k the bus type named by bus_names entry k+1; any other "
                             "code (-1 and -7 included) leaves the type to the host.",
                             "5"};
const Parameter kInputWidths{"input_widths", "Width of each listed input port, one entry per input type code.",
                             "Negative: dynamically sized; 0: width 1; otherwise the width.", "1"};
const Parameter kOutputWidths{"output_widths", "Width of each listed output port, one entry per output type code.",
                              "Negative: dynamically sized; 0: width 1; otherwise the width.", "1"};

std::vector<Parameter> typedLists(Parameter inputCodes) {
    return {inputCodes, kOutputCodes, kInputWidths, kOutputWidths, kBusNames, kSampleTimeParam, kOptions};
}

const Parameter kUnsignedInputs{
    "input_types", "Type code of each listed input port; one port per entry.",
    "0 to 8 a built-in type; -1 an input that settles to double or single (double if nothing settles it); -7 an "
    "input that settles to uint8, uint16 or uint32 (uint32 if nothing settles it); 100+k the bus type named by "
    "bus_names entry k+1; any other code leaves the type to the host.",
    "[-7]"};
const Parameter kIntegerInputs{
    "input_types", "Type code of each listed input port; one port per entry.",
    "0 to 8 a built-in type; -1 an input that settles to double or single (double if nothing settles it); -7 an "
    "input that settles to any integer type or boolean: int8, uint8, int16, uint16, int32, uint32, boolean "
    "(uint32 if nothing settles it); 100+k the bus type named by bus_names entry k+1; any other code leaves the "
    "type to the host.",
    "[-7]"};
const Parameter kFixedInputs{"input_types", "Type code of each listed input port; one port per entry.",
                             "0 to 8 a built-in type; 100+k the bus type named by bus_names entry k+1; any other "
                             "code (-1 and -7 included) leaves the type to the host.",
                             "[3]"};
const Parameter kAdaptiveInputs{"input_types", "One entry per listed input port; only the number of entries counts.",
                                "Any values: every listed input settles to uint8 or uint16 (uint16 if nothing "
                                "settles it).",
                                "[0 0]"};
const Parameter kReserved7{"reserved", "Kept for the block's dialog; counted but not read.", "Any value.", "0"};

// The parameters of a generic block of that kind: the typed lists, their
// inputs read by the kind's rule set, and the eighth that is only counted.
std::vector<Parameter> genericParameters(const engine::GenericKindRow& kind) {
    const Parameter* inputs = &kFixedInputs;
    switch (kind.rules) {
        case engine::RuleSet::None: inputs = &kFixedInputs; break;
        case engine::RuleSet::Unsigned: inputs = &kUnsignedInputs; break;
        case engine::RuleSet::Integer: inputs = &kIntegerInputs; break;
        case engine::RuleSet::AllDynamic: inputs = &kAdaptiveInputs; break;
    }
    auto p = typedLists(*inputs);
    if (static_cast<int32_t>(p.size()) < kind.numParams) p.push_back(kReserved7);
    return p;
}

std::string_view genericFamily(engine::Variant variant) {
    switch (variant) {
        case engine::Variant::DynamicCode: return "Generic I/O, settling input types";
        case engine::Variant::FixedCode: return "Generic I/O, fixed types";
        case engine::Variant::AllDynamic: return "Generic I/O, adaptive inputs";
    }
    return {};
}

std::vector<Parameter> dimensionLists() {
    return {{"input_types", "Type code of each listed input port; one port per entry.",
             "0 to 8 a built-in type; 100+k the bus type named by bus_names entry k+1; any other code (-1 and -7 "
             "included) leaves the type to the host.",
             "0"},
            {"output_types", "Type code of each listed output port; one port per entry.", kOutputCodes.values, "0"},
            {"input_dims", "Shape of each listed input port: ten numbers per port, port after port.",
             "A dimension record per port: count, then up to nine sizes.", "[2 3 4 0 0 0 0 0 0 0]"},
            {"output_dims", "Shape of each listed output port: ten numbers per port, port after port.",
             "A dimension record per port: count, then up to nine sizes.", "[-1 0 0 0 0 0 0 0 0 0]"},
            kBusNames,
            kSampleTimeParam,
            kOptions};
}

const Parameter kTimeFirst{"sample_time", kSampleTimeParam.meaning, kSampleTimeParam.values, "0.001"};
const Parameter kPeripheralOptions{"options", "Option bits: extra boolean ports.", kOptions.values, "3"};

std::vector<Parameter> fixedLayout(bool outputWidths) {
    std::vector<Parameter> p = {
        kTimeFirst,
        {"input_types", "Data type id of each input port; one scalar input per entry.",
         "A data type id, stored as given: 0 to 8 built-in, -1 dynamically typed.", "[3 5]"},
        {"output_types", "Data type id of each output port; one output per entry.",
         "A data type id, stored as given: 0 to 8 built-in, -1 dynamically typed.", "7"},
        kPeripheralOptions};
    if (outputWidths) {
        p.push_back({"output_widths", "Width of each output port, one entry per output data type id.",
                     "The width, taken as given.", "[4 1]"});
    }
    return p;
}

std::vector<Parameter> reservedFour() {
    std::vector<Parameter> p;
    for (std::string_view name : {"reserved_0", "reserved_1", "reserved_2", "reserved_3"}) {
        p.push_back({name, "Kept for the block's dialog; not read.", "Any value.", "0"});
    }
    return p;
}

std::vector<Parameter> interrupt() {
    auto p = reservedFour();
    p.push_back({"timer_size", "Width of the task's timer.", "32 for a uint32 timer; any other value for uint16.",
                 "32"});
    p.push_back({"options_selector", "Which options word the task declares.",
                 "1 for " ZEVK_QUOTE(ZEVK_TASK_OPTIONS) "; any other value for " ZEVK_QUOTE(ZEVK_INTERRUPT_OPTIONS) ".",
                 "1"});
    p.push_back({"timing_source", "What times the task.",
                 "1 no timer; 2 or 3 a timer of timer_resolution; any other value is refused with \""
                 ZEVK_TIMING_SOURCE_TEXT "\".",
                 "2"});
    p.push_back({"timer_resolution", "Resolution of the task's timer in seconds.",
                 "Any value; read only with timing_source 2 or 3.", "1e-6"});
    p.push_back({"priority", "Priority of the task.", "The task priority is -100 times this value, truncated.", "3"});
    return p;
}

// What a block's own row says (blocks/NAME.cpp, collected by the build in
// block_rows.inc): its family and what picks its parameters.
enum class RowFamily { Generic, Ndim, FixedLayout, ConfigOnly, InputTyped };

struct BlockRow {
    std::string_view name;
    RowFamily family;
    engine::GenericKind kind = {};
    engine::FixedFamily member = {};
};

constexpr BlockRow kBlockRows[] = {
#define ZEVK_GENERIC_BLOCK(NAME, KIND, UPDATE) {#NAME, RowFamily::Generic, engine::GenericKind::KIND},
#define ZEVK_NDIM_BLOCK(NAME, OPTIONS, WITH_OUTPUTS) {#NAME, RowFamily::Ndim},
#define ZEVK_FIXED_LAYOUT_BLOCK(NAME, MEMBER) {#NAME, RowFamily::FixedLayout, {}, engine::FixedFamily::MEMBER},
#define ZEVK_CONFIG_ONLY_BLOCK(NAME) {#NAME, RowFamily::ConfigOnly},
#define ZEVK_INPUT_TYPED_BLOCK(NAME) {#NAME, RowFamily::InputTyped},
#include "block_rows.inc"
#undef ZEVK_GENERIC_BLOCK
#undef ZEVK_NDIM_BLOCK
#undef ZEVK_FIXED_LAYOUT_BLOCK
#undef ZEVK_CONFIG_ONLY_BLOCK
#undef ZEVK_INPUT_TYPED_BLOCK
};

// The row the reference describes a block from, or null for a block
// written out in full (with no row, or one that names no parameters).
const BlockRow* describingRow(std::string_view name) {
    for (const BlockRow& row : kBlockRows) {
        if (row.name == name) return row.family == RowFamily::InputTyped ? nullptr : &row;
    }
    return nullptr;
}

const std::vector<std::string_view> kTypedListNotes = {kTypeCodes, kWidths, kOptionBits, kSampleTime};

// A block of a family, described from its row; only what the row cannot say
// (the summary, and the examples where they differ) is written here.
Block fromRow(std::string_view name, std::string_view summary, std::vector<std::string_view> examples = {}) {
    const BlockRow* found = describingRow(name);
    if (!found) throw std::logic_error("no row describes " + std::string(name) + "; write it out in full");
    const BlockRow& row = *found;
    switch (row.family) {
        case RowFamily::Generic: {
            const engine::GenericKindRow& kind = engine::genericKind(row.kind);
            return {name, genericFamily(kind.variant), summary, genericParameters(kind), false, std::move(examples),
                    kTypedListNotes};
        }
        case RowFamily::Ndim:
            return {name, "N-dimensional I/O", summary, dimensionLists(), false, std::move(examples),
                    {kTypeCodes, kDimensions, kOptionBits, kSampleTime}};
        case RowFamily::FixedLayout:
            return {name,
                    "Peripheral I/O",
                    summary,
                    fixedLayout(engine::fixedMember(row.member).outputWidthsParam),
                    false,
                    std::move(examples),
                    {kTypeIds, kOptionBits, kSampleTime}};
        case RowFamily::ConfigOnly: return {name, "Configuration only", summary, {}, true, std::move(examples), {}};
        case RowFamily::InputTyped: break;
    }
    throw std::logic_error("no row describes " + std::string(name));
}

// A block written out in full, which no row describes.
Block written(Block block) {
    if (describingRow(block.name)) {
        throw std::logic_error("the row of " + std::string(block.name) + " describes it; take it from there");
    }
    return block;
}

std::vector<Block> makeBlocks() {
    constexpr std::string_view uart = "UART";
    constexpr std::string_view task = "Asynchronous task";
    return {
        fromRow("ZEVK_TCC_PWM", "PWM generator on a timer/counter for control."),
        fromRow("ZEVK_PDEC", "Position decoder; its -7 inputs also take signed integer types and boolean."),
        fromRow("ZEVK_MSI", "MSI peripheral with typed input and output lists."),
        fromRow("ZEVK_AFEC_QOR7x", "Analog front-end controller (ADC)."),
        fromRow("ZEVK_OP_AMP", "Operational amplifier."),
        fromRow("ZEVK_SECONDARY_CORE", "Data exchange with the secondary core."),
        fromRow("ZEVK_PWM_QOR7x", "PWM generator."),
        fromRow("ZEVK_MCPWM", "Motor-control PWM generator."),
        fromRow("ZEVK_ACC_QORx", "Analog comparator controller."),
        fromRow("ZEVK_BUS_SPI", "SPI bus."),
        fromRow("ZEVK_ADC_HighSpeed_SAR_tvREN", "High-speed SAR ADC, tvREN form."),
        fromRow("ZEVK_BUS_I2C_MASTER", "I2C bus master."),
        fromRow("ZEVK_HighSpeed_AnalogComparator", "High-speed analog comparator."),
        fromRow("ZEVK_PGA", "Programmable gain amplifier."),
        fromRow("ZEVK_MCU_OVERLOAD", "MCU overload indication."),
        fromRow("ZEVK_ADC_HighSpeed_SAR", "High-speed SAR ADC."),
        fromRow("ZEVK_Tasks_State", "State of the model's tasks."),
        fromRow("ZEVK_PWM_HighSpeed_Override", "Override of the high-speed PWM outputs.",
                {"[0 0]", "8", "[1 1]", "1", "{}", "0.01", "0"}),
        fromRow("ZEVK_Lcd_Output", "LCD output: ports of up to nine dimensions."),
        fromRow("ZEVK_C_function_Call", "Call of a C function: ports of up to nine dimensions."),
        written({"ZEVK_PWM_HighSpeed",
                 "High-speed PWM",
                 "High-speed PWM generator with trigger work vectors.",
                 {kTimeFirst,
                  {"input_types", "Data type id of each listed input port; one port per entry.",
                   "A data type id, used as given: 0 to 8 built-in, -1 dynamically typed.", "[0]"},
                  {"output_types", "Data type id of each listed output port; one port per entry.",
                   "A data type id, used as given: 0 to 8 built-in, -1 dynamically typed.", "5"},
                  {"input_widths", "Width of each listed input port, one entry per input data type id.",
                   "The width, used as given: -1 dynamically sized.", "1"},
                  {"output_widths", "Width of each listed output port, one entry per output data type id.",
                   "The width, used as given: -1 dynamically sized.", "1"},
                  {"trigger_types", "Data type id of each trigger work vector; one work vector per entry.",
                   "A data type id, used as given.", "[7 5]"},
                  {"trigger_widths", "Width of each trigger work vector, one entry per trigger data type id.",
                   "1 names the work vector " ZEVK_TRIGGER_PREFIX "N" ZEVK_TRIGGER_INDEX_SUFFIX ", more than 1 "
                   ZEVK_TRIGGER_PREFIX "N" ZEVK_TRIGGER_LIST_SUFFIX " (N counts from 1); other values give "
                   ZEVK_UNDEFINED_WORK_PREFIX "N.",
                   "[1 4]"},
                  {"options", "Option bits: extra boolean ports.", kOptions.values, "0"}},
                 false,
                 {},
                 {kTypeIds, kOptionBits, kSampleTime}}),
        written({"ZEVK_UART_Rx",
                 uart,
                 "UART receiver: a uint8 data output.",
                 {{"sample_time", kSampleTimeParam.meaning, kSampleTimeParam.values, "0.01"},
                  {"leading_output", "Whether a scalar output comes before the data output.",
                   "1 adds output 0, a scalar that settles to int8, uint8, int16 or uint16 (uint16 if nothing settles "
                   "it); 0 none.",
                   "1"},
                  {"data_width", "Width of the uint8 data output.",
                   "Negative: dynamically sized (width 10 if nothing settles it); otherwise the width, 0 included.",
                   "8"},
                  {"options", "Option bits: extra boolean ports.",
                   "0 none; 1 adds a boolean input port; 2 adds a boolean output port after the data output; 3 both.",
                   "0"}},
                 false,
                 {},
                 {kSampleTime}}),
        written({"ZEVK_UART_Tx",
                 uart,
                 "UART transmitter: a data input of any size.",
                 {{"sample_time", kSampleTimeParam.meaning, kSampleTimeParam.values, "0.01"},
                  {"options", "Option bits: extra boolean ports.",
                   "0 none; 1 adds a boolean input port after the data input; 2 adds a boolean output port; 3 both.",
                   "0"},
                  {"leading_input", "Whether a scalar input comes before the data input.",
                   "1 adds input 0, a scalar that settles to uint8, uint16 or uint32 (uint16 if nothing settles it); 0 "
                   "none.",
                   "0"},
                  {"status_output", "Whether the block has a uint16 status output.",
                   "1 adds output 0, a uint16 scalar; 0 none.",
                   "1"}},
                 false,
                 {},
                 {kSampleTime}}),
        written({"ZEVK_UART_TxMatlab",
                 uart,
                 "UART transmitter for any number of signals of any size.",
                 {{"sample_time", kSampleTimeParam.meaning, kSampleTimeParam.values, "0.01"},
                  {"inputs", "One entry per input port; only the number of entries counts.",
                   "Each input is dynamically sized and settles to double, single, int8, uint8, int16 or uint16 "
                   "(uint16 if nothing settles it).",
                   "[1 1]"}},
                 false,
                 {},
                 {kSampleTime}}),
        fromRow("ZEVK_OC_SW", "Output compare unit."),
        fromRow("ZEVK_IC", "Input capture unit."),
        fromRow("ZEVK_QDEC_QORx", "Quadrature decoder; also built for the 32-bit host."),
        fromRow("ZEVK_Digital_Input", "Digital input pin.", {"0.01", "[]", "8", "0"}),
        fromRow("ZEVK_Digital_Output_Read", "Read-back of a digital output pin.", {"0.01", "[]", "8", "0"}),
        fromRow("ZEVK_ADC", "Analog-to-digital converter: outputs of any width.",
                {"0.01", "[]", "[5 5]", "0", "[4 1]"}),
        fromRow("ZEVK_Digital_Output_Write", "Write to a digital output pin.", {"0.01", "8", "[]", "0"}),
        fromRow("ZEVK_Digital_Output", "Digital output pin.", {"0.01", "8", "[]", "0"}),
        written({"ZEVK_Interrupt", task,
                 "Interrupt: runs the function-call subsystem it drives as an asynchronous task.", interrupt(), false,
                 {}, {}}),
        written({"ZEVK_IdleTask", task,
                 "Idle task: runs the function-call subsystem it drives at a fixed priority, without a timer.",
                 reservedFour(), false, {}, {}}),
        written({"ZEVK_Reset", "Reset", "Reset: a sink for any signal, boolean if nothing settles its type.",
                 {{"sample_time", kSampleTimeParam.meaning, kSampleTimeParam.values, "0.01"}},
                 false,
                 {},
                 {kSampleTime}}),
        fromRow("ZEVK_Lcd_Config", "LCD configuration."),
        fromRow("ZEVK_Master", "Master configuration of the target."),
        fromRow("ZEVK_TIMER_PIL_Profiling", "Timer for processor-in-the-loop profiling."),
        fromRow("ZEVK_EmptySFunction", "Empty block."),
    };
}

std::vector<Note> makeNotes() {
    return {
        {kTypeCodes,
         "A type code picks the data type of one port of a typed list. 0 double, 1 single, 2 int8, 3 uint8, "
         "4 int16, 5 uint16, 6 int32, 7 uint32, 8 boolean: the port has that type. -1 and -7 are the settling "
         "codes, for inputs of the blocks that settle input types only: -1 makes an input that takes double or "
         "single from the signal driving it (double if nothing settles it); -7 makes an input that takes uint8, "
         "uint16 or uint32 (ZEVK_PDEC also int8, int16, int32 and boolean; uint32 if nothing settles it); a "
         "proposal outside that set is refused with \"" ZEVK_INVALID_TYPE_TEXT "\". 100+k makes a bus "
         "port of the bus type named by entry k+1 of bus_names. Any other code leaves the port's type to the host, "
         "without a message. Codes are truncated toward zero (8.9 is boolean)."},
        {kTypeIds,
         "These blocks take each entry as the port's data type id, as given (truncated toward zero): 0 double, "
         "1 single, 2 int8, 3 uint8, 4 int16, 5 uint16, 6 int32, 7 uint32, 8 boolean, -1 dynamically typed."},
        {kWidths,
         "One width per listed port: a negative entry makes the port dynamically sized, 0 gives width 1, any "
         "other entry is the width, truncated toward zero (2.7 is 2)."},
        {kDimensions,
         "Ten numbers per port. The first is the count: negative for a dynamically sized port (1x1 if nothing "
         "settles it), 0 for a scalar, 1 to 9 for that many dimensions. The next nine are the sizes, of which "
         "the first count are read; -1 is a size left open, which the connected signal settles. [2 3 4 0 0 0 0 0 0 "
         "0] is a 3x4 port."},
        {kOptionBits,
         "Bit 0 (value 1) adds a boolean input port of width 1 after the listed inputs; bit 1 (value 2) adds a "
         "boolean output port of width 1 after the listed outputs; 3 adds both. Other bits are ignored, and the "
         "value is truncated toward zero (2.9 adds only the output)."},
        {kSampleTime,
         "0.01 runs the block every 0.01 s; [0.01 0.005] adds an offset of 0.005 s; -1 inherits the sample time."},
    };
}

}  // namespace

const std::vector<Block>& blocks() {
    static const std::vector<Block> table = makeBlocks();
    return table;
}

const std::vector<Note>& notes() {
    static const std::vector<Note> table = makeNotes();
    return table;
}

}  // namespace zevk::reference
