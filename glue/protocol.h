// The host protocol as plain data: the method calls a host makes on a sized
// record, the entries of the sizes block, the record-pointer argument and
// the fixed texts. The glue dispatches from these tables, our host and the
// zevk tool read them; nothing here needs a C++ runtime.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "glue/numeric.h"
#include "glue/simstruct.h"

// How the glue answers a method call.
enum class MethodKind : uint8_t {
    Entry,          // the record's entry, or the row's text when there is none
    BlockEntry,     // as Entry, for blocks that have the method; others do not know the flag
    Stub,           // always the row's text
    Glue,           // the glue's own method, whatever the record holds
};

// What the entry is called with besides the record.
enum class MethodArgs : uint8_t {
    None,       // (S)
    Port,       // (S, port)
    PortValue,  // (S, port, value)
    PortTime,   // (S, port, sample time, offset)
    PortDims,   // (S, port, dimensions)
};

// Whether the entry is live under the record's dimension-methods flag.
enum class DimsGate : uint8_t { Any, WithoutDims, WithDims };

inline constexpr size_t kNoEntry = sizeof(ssMethodEntries);
#define ZEVK_ENTRY(member) offsetof(ssMethodEntries, member)
#define ZEVK_NO_ENTRY kNoEntry

// One row a flag. X(flag, id, method name, entry offset, kind, arguments,
// gate, text). Rows go in the order a host lists the installed entries;
// the text of an Entry row is what a call finds when the entry is missing.
#define ZEVK_METHOD_FLAGS(X)                                                                                    \
    X(101, SAMPLE_TIMES, "mdlInitializeSampleTimes", ZEVK_ENTRY(mdlInitializeSampleTimes), Glue, None, Any,     \
      nullptr)                                                                                                  \
    X(104, OUTPUTS, "mdlOutputs", ZEVK_ENTRY(mdlOutputs), Glue, None, Any, nullptr)                             \
    X(105, UPDATE, "mdlUpdate", ZEVK_ENTRY(mdlUpdate), BlockEntry, None, Any, "Unexpected call to mdlUpdate")   \
    X(107, TERMINATE, "mdlTerminate", ZEVK_ENTRY(mdlTerminate), Glue, None, Any, nullptr)                       \
    X(119, RTW, "mdlRTW", ZEVK_ENTRY(mdlRTW), Entry, None, Any, "Unexpected call to mdlRTW")                    \
    X(103, VAR_HIT, "mdlGetTimeOfNextVarHit", ZEVK_ENTRY(mdlGetTimeOfNextVarHit), Stub, None, Any,              \
      "To have a variable sample time, you must define MDL_GET_TIME_OF_NEXT_VAR_HIT and add a "                 \
      "mdlGetTimeOfNextVarHit routine")                                                                         \
    X(108, ZERO_CROSSINGS, "mdlZeroCrossings", ZEVK_ENTRY(mdlZeroCrossings), Stub, None, Any,                   \
      "To have nonsampled zero crossings, you must define MDL_ZERO_CROSSINGS and have a mdlZeroCrossings "      \
      "routine")                                                                                                \
    X(113, INPUT_TYPE, "mdlSetInputPortDataType", ZEVK_ENTRY(mdlSetInputPortDataType), Entry, PortValue, Any,   \
      "Unexpected call to mdlSetInputPortDataType")                                                             \
    X(114, OUTPUT_TYPE, "mdlSetOutputPortDataType", ZEVK_ENTRY(mdlSetOutputPortDataType), Entry, PortValue,     \
      Any, "Unexpected call to mdlSetOutputPortDataType")                                                       \
    X(132, DEFAULT_TYPES, "mdlSetDefaultPortDataTypes", ZEVK_ENTRY(mdlSetDefaultPortDataTypes), Entry, None,    \
      Any, "Unexpected call to mdlSetDefaultPortDataTypes")                                                     \
    X(115, INPUT_WIDTH, "mdlSetInputPortWidth", ZEVK_ENTRY(inputPortShape), Entry, PortValue, WithoutDims,      \
      "Unexpected call to mdlSetInputPortWidth")                                                                \
    X(116, OUTPUT_WIDTH, "mdlSetOutputPortWidth", ZEVK_ENTRY(outputPortShape), Entry, PortValue, WithoutDims,   \
      "Unexpected call to mdlSetOutputPortWidth")                                                               \
    X(126, INPUT_DIMS, "mdlSetInputPortDimensionInfo", ZEVK_ENTRY(inputPortShape), Entry, PortDims, WithDims,   \
      "Unexpected call to mdlSetInputPortDimensionInfo")                                                        \
    X(127, OUTPUT_DIMS, "mdlSetOutputPortDimensionInfo", ZEVK_ENTRY(outputPortShape), Entry, PortDims,          \
      WithDims, "Unexpected call to mdlSetOutputPortDimensionInfo")                                             \
    X(131, DEFAULT_DIMS, "mdlSetDefaultPortDimensionInfo", ZEVK_ENTRY(mdlSetDefaultPortDimensionInfo), Entry,   \
      None, Any, "Unexpected call to mdlSetDefaultPortDimensionInfo")                                           \
    X(111, WORK_WIDTHS, "mdlSetWorkWidths", ZEVK_ENTRY(mdlSetWorkWidths), Entry, None, Any,                     \
      "Unexpected call to mdlSetWorkWidths")                                                                    \
    X(112, CHECK_PARAMETERS, "mdlCheckParameters", ZEVK_ENTRY(mdlCheckParameters), Entry, None, Any,            \
      "Unexpected call to mdlCheckParameters")                                                                  \
    X(120, INPUT_COMPLEX, "mdlSetInputPortComplexSignal", ZEVK_ENTRY(mdlSetInputPortComplexSignal), Entry,      \
      PortValue, Any, "Unexpected call to mdlSetInputPortComplexSignal")                                        \
    X(121, OUTPUT_COMPLEX, "mdlSetOutputPortComplexSignal", ZEVK_ENTRY(mdlSetOutputPortComplexSignal), Entry,   \
      PortValue, Any, "Unexpected call to mdlSetOutputPortComplexSignal")                                       \
    X(122, INPUT_SAMPLE_TIME, "mdlSetInputPortSampleTime", ZEVK_ENTRY(mdlSetInputPortSampleTime), Entry,        \
      PortTime, Any, "Unexpected call to mdlSetInputPortSampleTime")                                            \
    X(123, OUTPUT_SAMPLE_TIME, "mdlSetOutputPortSampleTime", ZEVK_ENTRY(mdlSetOutputPortSampleTime), Entry,     \
      PortTime, Any, "Unexpected call to mdlSetOutputPortSampleTime")                                           \
    X(128, INPUT_FRAME_DATA, "mdlSetInputPortFrameData", ZEVK_ENTRY(mdlSetInputPortFrameData), Entry,           \
      PortValue, Any, "Unexpected call to mdlSetInputPortFrameData")                                            \
    X(133, DEFAULT_COMPLEX, "mdlSetDefaultPortComplexSignals", ZEVK_ENTRY(mdlSetDefaultPortComplexSignals),     \
      Entry, None, Any, "Unexpected call to mdlSetDefaultPortComplexSignals")                                   \
    X(142, PROPAGATION_PASS, "mdlInitializePropagationPass", ZEVK_ENTRY(mdlInitializePropagationPass), Entry,   \
      Port, Any, "Unexpected call to mdlInitializePropagationPass")                                             \
    X(144, GET_SIM_STATE, "mdlGetSimState", ZEVK_NO_ENTRY, Stub, None, Any,                                     \
      "Unexpected call to mdlGetSimState (MDL_SIM_STATE not defined)")                                          \
    X(145, SET_SIM_STATE, "mdlSetSimState", ZEVK_NO_ENTRY, Stub, None, Any,                                     \
      "Unexpected call to mdlSetSimState (MDL_SIM_STATE not defined)")

// The flags by name: FLAG_TERMINATE and so on.
enum : int32_t {
#define ZEVK_FLAG_NAME(flag, id, name, entry, kind, args, gate, text) FLAG_##id = flag,
    ZEVK_METHOD_FLAGS(ZEVK_FLAG_NAME)
#undef ZEVK_FLAG_NAME
};

struct MethodFlag {
    int32_t flag;
    const char* name;
    size_t entry;  // offset in ssMethodEntries, or kNoEntry
    MethodKind kind;
    MethodArgs args;
    DimsGate gate;
    const char* text;
};

inline constexpr MethodFlag kMethodFlags[] = {
#define ZEVK_FLAG_ROW(flag, id, name, entry, kind, args, gate, text) \
    {flag, name, entry, MethodKind::kind, MethodArgs::args, DimsGate::gate, text},
    ZEVK_METHOD_FLAGS(ZEVK_FLAG_ROW)
#undef ZEVK_FLAG_ROW
};

inline constexpr size_t kNumMethodFlags = sizeof kMethodFlags / sizeof kMethodFlags[0];

// The row of a flag, or null for a flag the protocol does not have.
inline constexpr const MethodFlag* findMethodFlag(int32_t flag) {
    for (const MethodFlag& row : kMethodFlags) {
        if (row.flag == flag) return &row;
    }
    return nullptr;
}

// The row's entry as the function type Fn; null when the row has none.
template <typename Fn>
inline Fn methodEntry(const ssMethodEntries& e, const MethodFlag& row) {
    Fn fn = nullptr;
    if (row.entry != kNoEntry) memcpy(&fn, reinterpret_cast<const unsigned char*>(&e) + row.entry, sizeof fn);
    return fn;
}

inline bool hasDimensionMethods(const SimStruct* S) {
    return (static_cast<uint32_t>(S->sizes[SZ_FLAGS]) & SZ_FLAG_DIMENSION_METHODS) != 0;
}

// Whether the row's entry is live on a record with that dimension flag.
inline constexpr bool gateOpen(DimsGate gate, bool dimensionMethods) {
    return gate == DimsGate::Any || (gate == DimsGate::WithDims) == dimensionMethods;
}

// ---- traced operations ----------------------------------------------------------

// What the first argument of a traced operation names, where a host must
// notice it: the port of an input or output port operation.
enum class TraceSubject : uint8_t { Other, InputPort, OutputPort };

// One row an operation the glue reports to a host's trace entry:
// X(operation, subject). The entry is handed the row's id, TraceOp::NAME;
// the name is the operation's text in a record of the calls.
#define ZEVK_TRACE_OPS(X)                                   \
    X(ssSetNumSFcnParams, Other)                            \
    X(ssGetSFcnParamsCount, Other)                          \
    X(ssGetSFcnParam, Other)                                \
    X(ssSetSFcnParamNotTunable, Other)                      \
    X(ssSetNumInputPorts, Other)                            \
    X(ssSetNumOutputPorts, Other)                           \
    X(ssSetInputPortWidth, InputPort)                       \
    X(ssSetOutputPortWidth, OutputPort)                     \
    X(ssSetInputPortDataType, InputPort)                    \
    X(ssSetOutputPortDataType, OutputPort)                  \
    X(ssSetInputPortComplexSignal, InputPort)               \
    X(ssSetOutputPortComplexSignal, OutputPort)             \
    X(ssSetInputPortDirectFeedThrough, InputPort)           \
    X(ssSetInputPortRequiredContiguous, InputPort)          \
    X(ssSetInputPortOverWritable, InputPort)                \
    X(ssSetInputPortOptimOpts, InputPort)                   \
    X(ssSetOutputPortOptimOpts, OutputPort)                 \
    X(ssSetInputPortAcceptExprInRTW, InputPort)             \
    X(ssSetOutputPortOutputExprInRTW, OutputPort)           \
    X(ssSetDWorkWidth, Other)                               \
    X(ssSetDWorkDataType, Other)                            \
    X(ssSetDWorkName, Other)                                \
    X(ssSetDWorkUsageType, Other)                           \
    X(ssGetInputPortWidth, InputPort)                       \
    X(ssGetOutputPortWidth, OutputPort)                     \
    X(ssGetInputPortDataType, InputPort)                    \
    X(ssGetOutputPortDataType, OutputPort)                  \
    X(ssGetDWorkWidth, Other)                               \
    X(ssSetInputPortDimensionInfo, InputPort)               \
    X(ssSetOutputPortDimensionInfo, OutputPort)             \
    X(ssSetNumSampleTimes, Other)                           \
    X(ssSetSampleTime, Other)                               \
    X(ssSetOffsetTime, Other)                               \
    X(ssSetCallSystemOutput, Other)                         \
    X(ssSetNumContStates, Other)                            \
    X(ssSetNumDiscStates, Other)                            \
    X(ssSetNumIWork, Other)                                 \
    X(ssSetNumRWork, Other)                                 \
    X(ssSetNumPWork, Other)                                 \
    X(ssSetNumModes, Other)                                 \
    X(ssSetNumNonsampledZCs, Other)                         \
    X(ssSetOptions, Other)                                  \
    X(ssSetSizesFlagsField, Other)                          \
    X(ssSetNumDWork, Other)                                 \
    X(ssGetNumDWork, Other)                                 \
    X(ssSetUserData, Other)                                 \
    X(ssGetUserData, Other)                                 \
    X(ssGetSimMode, Other)                                  \
    X(ssGetModelName, Other)                                \
    X(ssSetErrorStatus, Other)

enum class TraceOp : int32_t {
#define ZEVK_TRACE_OP_ID(op, subject) op,
    ZEVK_TRACE_OPS(ZEVK_TRACE_OP_ID)
#undef ZEVK_TRACE_OP_ID
};

struct TraceOpRow {
    const char* name;
    TraceSubject subject;
};

inline constexpr TraceOpRow kTraceOps[] = {
#define ZEVK_TRACE_OP_ROW(op, subject) {#op, TraceSubject::subject},
    ZEVK_TRACE_OPS(ZEVK_TRACE_OP_ROW)
#undef ZEVK_TRACE_OP_ROW
};

inline constexpr size_t kNumTraceOps = sizeof kTraceOps / sizeof kTraceOps[0];

// A row's subject agrees with its name: the port operations, and only they,
// are ssSet or ssGet followed by InputPort or OutputPort.
inline constexpr bool namesItsSubject(const TraceOpRow& row) {
    auto follows = [](const char* text, const char* word) {
        for (; *word; ++text, ++word) {
            if (*text != *word) return false;
        }
        return true;
    };
    const char* n = row.name;
    const bool accessor = follows(n, "ssSet") || follows(n, "ssGet");
    const bool input = accessor && follows(n + 5, "InputPort");
    const bool output = accessor && follows(n + 5, "OutputPort");
    return row.subject == (input ? TraceSubject::InputPort : output ? TraceSubject::OutputPort : TraceSubject::Other);
}
static_assert([] {
    for (const TraceOpRow& row : kTraceOps) {
        if (!namesItsSubject(row)) return false;
    }
    return true;
}());

// The row of an id, or null for an id the protocol does not have.
inline constexpr const TraceOpRow* findTraceOp(int32_t id) {
    return id >= 0 && static_cast<size_t>(id) < kNumTraceOps ? &kTraceOps[id] : nullptr;
}

// ---- texts ---------------------------------------------------------------------

inline constexpr char kInvalidFlagText[] = "Invalid flag encountered in simulink";
inline constexpr char kInvalidInputTypeCall[] = "Invalid call to mdlSetInputPortDataType";
inline constexpr char kInvalidOutputTypeCall[] = "Invalid call to mdlSetOutputPortDataType";
inline constexpr char kSizesRecordOutOfMemory[] = "Out of memory while building the sizes record";
// Texts the block reference quotes, as literals it can join to its own.
#define ZEVK_INVALID_TYPE_TEXT "Invalid input or output port data type"
#define ZEVK_TIMING_SOURCE_TEXT "Invalid setting for timing source for asynchronous subsystem (interrupt block)"
inline constexpr char kInvalidTypeText[] = ZEVK_INVALID_TYPE_TEXT;
inline constexpr char kTimingSourceText[] = ZEVK_TIMING_SOURCE_TEXT;
// A bus type name that is not text, as the host's C function call words it.
inline constexpr char kMissingBusNameText[] = "Error: C Function Call: Error Registering Bus Datatype\n";
inline constexpr char kStringArrayErrorId[] = "MATLAB:explore:invalidStringArray";
inline constexpr char kStringArrayErrorText[] = "Could not convert string data.";
// Printed for a dynamically typed input whose code no rule set knows.
inline constexpr char kUnknownTypeCodeText[] = "Error: Datatye not recognized\n";
inline constexpr char kInputDimensionsText[] = "ZEVK blockset: Error setting input port dimension";
inline constexpr char kOutputDimensionsText[] = "ZEVK blockset: Error setting Output port dimension";
inline constexpr char kSampleTimeTooLongText[] =
    "Sample Time vector has more than two parameters. First scalar is sample time, Second scalar is Offset "
    "(default 0)";

// The argument checks of the sizes query; %s is the block's call name.
#define ZEVK_CALL_NAME(NAME) "MEX level2 S-function \"" NAME "\""
inline constexpr char kTooFewRightArgsFormat[] = "%s must be called with at least 4 right hand arguments";
inline constexpr char kTooManyLeftArgsFormat[] = "%s called with too many left hand arguments";
inline constexpr char kFlagNotIntegerFormat[] = "The 4th right hand argument, FLAG, passed to %s must be an integer";
inline constexpr char kInvalidFlagFormat[] = "Invalid flag passed to %s";
// A record whose model name differs from the block's: the block's name, then the model's.
inline constexpr char kNameMismatchFormat[] =
    "S-function name mismatch. Name in source is \"#define S_FUNCTION_NAME %s\", whereas name of the "
    "S-function MEX file is \"%s\". The source needs to be updated";
// A block of this name answers a record of any model name.
inline constexpr char kAnyModelBlockName[] = "simulink_only_sfcn";

// Names of the high-speed PWM's trigger work vectors, N counting from 1:
// TrigNIdx for width 1, TrigNList for more, ZEVK_undefinedN otherwise.
#define ZEVK_TRIGGER_PREFIX "Trig"
#define ZEVK_TRIGGER_INDEX_SUFFIX "Idx"
#define ZEVK_TRIGGER_LIST_SUFFIX "List"
#define ZEVK_UNDEFINED_WORK_PREFIX "ZEVK_undefined"
inline constexpr char kTriggerIndexFormat[] = ZEVK_TRIGGER_PREFIX "%u" ZEVK_TRIGGER_INDEX_SUFFIX;
inline constexpr char kTriggerListFormat[] = ZEVK_TRIGGER_PREFIX "%u" ZEVK_TRIGGER_LIST_SUFFIX;
inline constexpr char kUndefinedWorkFormat[] = ZEVK_UNDEFINED_WORK_PREFIX "%u";

// The names of the built-in data type ids, SS_DOUBLE to SS_FCN_CALL.
inline constexpr const char* kBuiltinTypeNames[] = {"double", "single", "int8",   "uint8",  "int16",
                                                    "uint16", "int32",  "uint32", "boolean", "fcn_call"};
static_assert(sizeof kBuiltinTypeNames / sizeof kBuiltinTypeNames[0] == SS_FCN_CALL + 1);
// The name of a built-in data type id, or null for any other id.
inline constexpr const char* builtinTypeName(int id) {
    return id >= 0 && id <= SS_FCN_CALL ? kBuiltinTypeNames[id] : nullptr;
}

// ---- options words ------------------------------------------------------------------

// The whole words the blocks declare with ssSetOptions; what each bit means
// is the host's. Macros too, so that the block reference can quote them.
#define ZEVK_PLAIN_OPTIONS 0x2
#define ZEVK_PIN_OPTIONS 0x2001006
#define ZEVK_CALL_OUTPUT_OPTIONS 0x20
#define ZEVK_TASK_OPTIONS 0x10000022
#define ZEVK_INTERRUPT_OPTIONS 0x62
#define ZEVK_QUOTE_WORD(word) #word
#define ZEVK_QUOTE(word) ZEVK_QUOTE_WORD(word)
// The generic, UART and high-speed PWM blocks, and the fixed-layout ones
// that read pins or capture.
inline constexpr uint32_t kPlainOptions = ZEVK_PLAIN_OPTIONS;
// The blocks that write a digital output, and the N-dimensional ones.
inline constexpr uint32_t kPinOptions = ZEVK_PIN_OPTIONS;
// ZEVK_C_function_Call once its dialog lists an output.
inline constexpr uint32_t kCallOutputOptions = ZEVK_CALL_OUTPUT_OPTIONS;
// The idle task, and an interrupt whose options_selector is 1.
inline constexpr uint32_t kTaskOptions = ZEVK_TASK_OPTIONS;
// An interrupt with any other options_selector.
inline constexpr uint32_t kInterruptOptions = ZEVK_INTERRUPT_OPTIONS;

// ---- the sizes block --------------------------------------------------------------

struct SizesEntry {
    int index;
    const char* name;
    bool shownUnsigned;  // the sizes vector gives it as a 32-bit unsigned number
};

// The entries with a meaning; every other one is the host's.
inline constexpr SizesEntry kSizesEntries[] = {
    {SZ_NUM_CONT_STATES, "continuous states", false},
    {SZ_NUM_DISC_STATES, "discrete states", false},
    {SZ_NUM_OUTPUT_PORTS, "output ports", false},
    {SZ_NUM_INPUT_PORTS, "input ports", false},
    {SZ_PORT_INDEX_ARG, "port-index argument", false},
    {SZ_NUM_SAMPLE_TIMES, "sample times", false},
    {SZ_NUM_SFCN_PARAMS, "expected parameters", false},
    {SZ_NUM_IWORK, "integer work", false},
    {SZ_NUM_RWORK, "real work", false},
    {SZ_NUM_PWORK, "pointer work", false},
    {15, "(host)", true},
    {16, "(host)", true},
    {17, "(host)", true},
    {18, "(host)", true},
    {SZ_RECORD_VERSION, "record version", false},
    {SZ_NUM_NONSAMPLED_ZCS, "nonsampled zero crossings", false},
    {SZ_NUM_MODES, "modes", false},
    {SZ_OPTIONS, "options", true},
    {SZ_NUM_DWORK, "work vectors", false},
    {SZ_FLAGS, "sizes flags", false},
};

inline constexpr const SizesEntry* findSizesEntry(int index) {
    for (const SizesEntry& e : kSizesEntries) {
        if (e.index == index) return &e;
    }
    return nullptr;
}

inline constexpr bool sizesEntryUnsigned(int index) {
    const SizesEntry* e = findSizesEntry(index);
    return e && e->shownUnsigned;
}

// The entries the sizes vector gives as unsigned numbers, listed once at
// compile time: a command-line query need not walk the whole table.
inline constexpr size_t kUnsignedSizesCount = [] {
    size_t n = 0;
    for (const SizesEntry& e : kSizesEntries) n += e.shownUnsigned ? 1 : 0;
    return n;
}();
struct UnsignedSizes {
    int index[kUnsignedSizesCount];
};
inline constexpr UnsignedSizes kUnsignedSizes = [] {
    UnsignedSizes u{};
    size_t k = 0;
    for (const SizesEntry& e : kSizesEntries) {
        if (e.shownUnsigned) u.index[k++] = e.index;
    }
    return u;
}();

// ---- the record-pointer argument ----------------------------------------------------

// The rows of the argument naming a record: [low; high; version] in the
// 64-bit build, [address; version] in the 32-bit one.
inline void encodeRecordPointer(uintptr_t address, double rows[kRecordPointerRows]) {
    const uint64_t a = address;
    rows[0] = static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(a & 0xFFFFFFFFu)));
    if constexpr (kRecordPointerRows == 3) {
        rows[1] = static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(a >> 32)));
    }
    rows[kRecordPointerRows - 1] = static_cast<double>(kRecordVersion);
}

// The address the rows name; the caller has checked the version row.
inline uintptr_t decodeRecordPointer(const double rows[kRecordPointerRows]) {
    const uint64_t low = static_cast<uint32_t>(truncToInt32(rows[0]));
    if constexpr (kRecordPointerRows == 3) {
        const uint64_t high = static_cast<uint32_t>(truncToInt32(rows[1]));
        return static_cast<uintptr_t>((high << 32) | low);
    } else {
        return static_cast<uintptr_t>(low);
    }
}
