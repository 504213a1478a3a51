#include "glue/ssops.h"

#include <type_traits>

#include "glue/mex.h"
#include "glue/protocol.h"

namespace {

// Trace arguments travel as plain values and become records only when the
// host asked to trace: untraced, an operation is a few loads and stores.
int64_t I(int64_t v) { return v; }
double R(double v) { return v; }
const char* T(const char* s) { return s; }

ssTraceArg traceArg(int64_t v) { return {TRACE_INT, v, 0.0, nullptr}; }
ssTraceArg traceArg(double v) { return {TRACE_REAL, 0, v, nullptr}; }
ssTraceArg traceArg(const char* s) { return {TRACE_TEXT, 0, 0.0, s}; }

template <typename... Args>
[[gnu::noinline]] void traceCall(SimStruct* S, TraceOp op, Args... args) {
    const auto id = static_cast<int32_t>(op);
    if constexpr (sizeof...(Args) == 0) {
        S->trace(S, id, 0, nullptr);
    } else {
        const ssTraceArg list[] = {traceArg(args)...};
        S->trace(S, id, static_cast<int>(sizeof...(Args)), list);
    }
}

template <typename... Args>
void trace(SimStruct* S, TraceOp op, Args... args) {
    if (S->trace) [[unlikely]] traceCall(S, op, args...);
}

ssPortRecord* inputPort(SimStruct* S, int32_t port) {
    if (!S->inputs || port < 0 || port >= S->sizes[SZ_NUM_INPUT_PORTS]) return nullptr;
    return &S->inputs[port];
}

ssPortRecord* outputPort(SimStruct* S, int32_t port) {
    if (!S->outputs || port < 0 || port >= S->sizes[SZ_NUM_OUTPUT_PORTS]) return nullptr;
    return &S->outputs[port];
}

ssDWorkRecord* dworkRecord(SimStruct* S, int32_t index) {
    if (!S->dwork || index < 0 || index >= S->sizes[SZ_NUM_DWORK]) return nullptr;
    return &S->dwork[index];
}

int64_t traced(int32_t v) { return v; }
const char* traced(const char* s) { return s; }

// Writes a field of a port or work-vector record and marks it written; a
// record the host does not have is left alone.
template <typename Record, typename T>
void setField(Record* r, T Record::*field, uint32_t bit, T value) {
    if (!r) return;
    r->*field = value;
    r->setMask |= bit;
}

void setCount(SimStruct* S, TraceOp op, int entry, int32_t n) {
    trace(S, op, I(n));
    S->sizes[entry] = n;
}

}  // namespace

void ssSetNumSFcnParams(SimStruct* S, int32_t n) {
    setCount(S, TraceOp::ssSetNumSFcnParams, SZ_NUM_SFCN_PARAMS, n);
}

int32_t ssGetSFcnParamsCount(SimStruct* S) {
    trace(S, TraceOp::ssGetSFcnParamsCount);
    return S->numParamsGiven;
}

const mxArray* ssGetSFcnParam(SimStruct* S, int32_t index) {
    trace(S, TraceOp::ssGetSFcnParam, I(index));
    if (!S->params || index < 0 || index >= S->numParamsGiven) return nullptr;
    return S->params[index];
}

void ssSetSFcnParamNotTunable(SimStruct* S, int32_t index) {
    trace(S, TraceOp::ssSetSFcnParamNotTunable, I(index));
    if (S->paramAttributes && index >= 0 && index < S->numParamsGiven) S->paramAttributes[index] |= 1u;
}

bool ssSetNumInputPorts(SimStruct* S, int32_t n) {
    trace(S, TraceOp::ssSetNumInputPorts, I(n));
    return S->regNumInputPortsFcn && S->regNumInputPortsFcn(S->regNumInputPortsFcnArg, n) != 0;
}

bool ssSetNumOutputPorts(SimStruct* S, int32_t n) {
    trace(S, TraceOp::ssSetNumOutputPorts, I(n));
    return S->regNumOutputPortsFcn && S->regNumOutputPortsFcn(S->regNumOutputPortsFcnArg, n) != 0;
}

// The setters of one record field: (setter, record lookup, value type, field,
// bit that marks the field written).
#define ZEVK_FIELD_SETTERS(X)                                                                        \
    X(ssSetInputPortWidth, inputPort, int32_t, width, PORT_SET_WIDTH)                                \
    X(ssSetOutputPortWidth, outputPort, int32_t, width, PORT_SET_WIDTH)                              \
    X(ssSetInputPortDataType, inputPort, DTypeId, dataType, PORT_SET_DTYPE)                          \
    X(ssSetOutputPortDataType, outputPort, DTypeId, dataType, PORT_SET_DTYPE)                        \
    X(ssSetInputPortComplexSignal, inputPort, int32_t, complexSignal, PORT_SET_COMPLEX)              \
    X(ssSetOutputPortComplexSignal, outputPort, int32_t, complexSignal, PORT_SET_COMPLEX)            \
    X(ssSetInputPortDirectFeedThrough, inputPort, int32_t, directFeedThrough, PORT_SET_FEEDTHROUGH)  \
    X(ssSetInputPortRequiredContiguous, inputPort, int32_t, requiredContiguous, PORT_SET_CONTIGUOUS) \
    X(ssSetInputPortOverWritable, inputPort, int32_t, overWritable, PORT_SET_OVERWRITABLE)           \
    X(ssSetInputPortOptimOpts, inputPort, int32_t, optimOpts, PORT_SET_OPTIM)                        \
    X(ssSetOutputPortOptimOpts, outputPort, int32_t, optimOpts, PORT_SET_OPTIM)                      \
    X(ssSetInputPortAcceptExprInRTW, inputPort, int32_t, acceptExprInRTW, PORT_SET_ACCEPT_EXPR)      \
    X(ssSetOutputPortOutputExprInRTW, outputPort, int32_t, outputExprInRTW, PORT_SET_OUTPUT_EXPR)    \
    X(ssSetDWorkWidth, dworkRecord, int32_t, width, DWORK_SET_WIDTH)                                 \
    X(ssSetDWorkDataType, dworkRecord, DTypeId, dataType, DWORK_SET_DTYPE)                           \
    X(ssSetDWorkName, dworkRecord, const char*, name, DWORK_SET_NAME)                                \
    X(ssSetDWorkUsageType, dworkRecord, int32_t, usageType, DWORK_SET_USAGE)

#define ZEVK_FIELD_SETTER(setter, recordOf, Value, field, bit)                                       \
    void setter(SimStruct* S, int32_t index, Value value) {                                          \
        trace(S, TraceOp::setter, I(index), traced(value));                                          \
        using Record = std::remove_pointer_t<decltype(recordOf(S, index))>;                          \
        setField(recordOf(S, index), &Record::field, bit, value);                                    \
    }

ZEVK_FIELD_SETTERS(ZEVK_FIELD_SETTER)

// The getters of one record field: (getter, record lookup, field, value
// read from a record the host does not have).
#define ZEVK_FIELD_GETTERS(X)                                                                        \
    X(ssGetInputPortWidth, inputPort, width, 0)                                                      \
    X(ssGetOutputPortWidth, outputPort, width, 0)                                                    \
    X(ssGetInputPortDataType, inputPort, dataType, SS_DOUBLE)                                        \
    X(ssGetOutputPortDataType, outputPort, dataType, SS_DOUBLE)                                      \
    X(ssGetDWorkWidth, dworkRecord, width, 0)

#define ZEVK_FIELD_GETTER(getter, recordOf, field, unset)                                            \
    int32_t getter(SimStruct* S, int32_t index) {                                                    \
        trace(S, TraceOp::getter, I(index));                                                         \
        const auto* r = recordOf(S, index);                                                          \
        return r ? r->field : unset;                                                                 \
    }

ZEVK_FIELD_GETTERS(ZEVK_FIELD_GETTER)

#undef ZEVK_FIELD_SETTER
#undef ZEVK_FIELD_SETTERS
#undef ZEVK_FIELD_GETTER
#undef ZEVK_FIELD_GETTERS

int32_t ssGetNumInputPorts(SimStruct* S) { return S->sizes[SZ_NUM_INPUT_PORTS]; }
int32_t ssGetNumOutputPorts(SimStruct* S) { return S->sizes[SZ_NUM_OUTPUT_PORTS]; }

bool ssSetInputPortDimensionInfo(SimStruct* S, int32_t port, const DimsInfo_T* dims) {
    trace(S, TraceOp::ssSetInputPortDimensionInfo, I(port));
    if (!S->setInputPortDimensionInfoFcn) return true;
    return S->setInputPortDimensionInfoFcn(S, port, dims) != 0;
}

bool ssSetOutputPortDimensionInfo(SimStruct* S, int32_t port, const DimsInfo_T* dims) {
    trace(S, TraceOp::ssSetOutputPortDimensionInfo, I(port));
    if (!S->setOutputPortDimensionInfoFcn) return true;
    return S->setOutputPortDimensionInfoFcn(S, port, dims) != 0;
}

void ssSetNumSampleTimes(SimStruct* S, int32_t n) {
    setCount(S, TraceOp::ssSetNumSampleTimes, SZ_NUM_SAMPLE_TIMES, n);
}

void ssSetSampleTime(SimStruct* S, int32_t index, double period) {
    trace(S, TraceOp::ssSetSampleTime, I(index), R(period));
    if (!S->sampleTimes || index < 0 || index >= S->numSampleTimeSlots) return;
    S->sampleTimes[index] = period;
    if (index < 16) S->sampleTimeSetMask |= 1u << (2 * index);
}

void ssSetOffsetTime(SimStruct* S, int32_t index, double offset) {
    trace(S, TraceOp::ssSetOffsetTime, I(index), R(offset));
    if (!S->offsetTimes || index < 0 || index >= S->numSampleTimeSlots) return;
    S->offsetTimes[index] = offset;
    if (index < 16) S->sampleTimeSetMask |= 1u << (2 * index + 1);
}

void ssSetCallSystemOutput(SimStruct* S, int32_t element) {
    trace(S, TraceOp::ssSetCallSystemOutput, I(element));
    if (S->callSystemOutputs && element >= 0 && element < S->numCallSystemSlots) S->callSystemOutputs[element] = 1;
}

void ssSetNumContStates(SimStruct* S, int32_t n) { setCount(S, TraceOp::ssSetNumContStates, SZ_NUM_CONT_STATES, n); }
void ssSetNumDiscStates(SimStruct* S, int32_t n) { setCount(S, TraceOp::ssSetNumDiscStates, SZ_NUM_DISC_STATES, n); }
void ssSetNumIWork(SimStruct* S, int32_t n) { setCount(S, TraceOp::ssSetNumIWork, SZ_NUM_IWORK, n); }
void ssSetNumRWork(SimStruct* S, int32_t n) { setCount(S, TraceOp::ssSetNumRWork, SZ_NUM_RWORK, n); }
void ssSetNumPWork(SimStruct* S, int32_t n) { setCount(S, TraceOp::ssSetNumPWork, SZ_NUM_PWORK, n); }
void ssSetNumModes(SimStruct* S, int32_t n) { setCount(S, TraceOp::ssSetNumModes, SZ_NUM_MODES, n); }
void ssSetNumNonsampledZCs(SimStruct* S, int32_t n) {
    setCount(S, TraceOp::ssSetNumNonsampledZCs, SZ_NUM_NONSAMPLED_ZCS, n);
}

void ssSetOptions(SimStruct* S, uint32_t options) {
    trace(S, TraceOp::ssSetOptions, I(options));
    S->sizes[SZ_OPTIONS] = static_cast<int32_t>(options);
}

void ssSetSizesFlagsField(SimStruct* S, int firstBit, int width, uint32_t value) {
    trace(S, TraceOp::ssSetSizesFlagsField, I(firstBit), I(width), I(value));
    if (firstBit < 0 || width <= 0 || firstBit + width > 32) return;
    const uint32_t mask = (width == 32 ? 0xFFFFFFFFu : ((1u << width) - 1u)) << firstBit;
    uint32_t word = static_cast<uint32_t>(S->sizes[SZ_FLAGS]);
    word = (word & ~mask) | ((value << firstBit) & mask);
    S->sizes[SZ_FLAGS] = static_cast<int32_t>(word);
}

void ssSetNumDWork(SimStruct* S, int32_t n) {
    trace(S, TraceOp::ssSetNumDWork, I(n));
    if (S->regNumDWorkFcn) S->regNumDWorkFcn(S, n);
}

int32_t ssGetNumDWork(SimStruct* S) {
    trace(S, TraceOp::ssGetNumDWork);
    return S->dwork ? S->sizes[SZ_NUM_DWORK] : 0;
}

void ssSetUserData(SimStruct* S, void* data) {
    trace(S, TraceOp::ssSetUserData, I(data != nullptr));
    S->userData = data;
}

void* ssGetUserData(SimStruct* S) {
    trace(S, TraceOp::ssGetUserData);
    return S->userData;
}

int32_t ssGetSimMode(SimStruct* S) {
    trace(S, TraceOp::ssGetSimMode);
    return S->mdlInfo ? S->mdlInfo->simMode : SS_SIMMODE_SIZES_CALL_ONLY;
}

const char* ssGetModelName(SimStruct* S) {
    trace(S, TraceOp::ssGetModelName);
    return S->modelName ? S->modelName : "";
}

const char* ssGetPath(SimStruct* S) { return S->path ? S->path : ""; }

SimStruct* ssGetRootSS(SimStruct* S) { return S->root ? S->root : S; }

void ssSetErrorStatus(SimStruct* S, const char* message) {
    trace(S, TraceOp::ssSetErrorStatus, T(message));
    ssGetRootSS(S)->errorStatus = message;
}

bool ssHasGenericFcn(SimStruct* S) { return S->mdlInfo && S->mdlInfo->genericFcn; }

int ssGenericRequest(SimStruct* S, int code, int index, void* data) {
    if (!ssHasGenericFcn(S)) return 0;
    return S->mdlInfo->genericFcn(S, code, index, data);
}

void ssRegisterTypeFromNamedObject(SimStruct* S, const char* name, DTypeId* id) {
    ssNamedTypeRequest request{name, id};
    ssGenericRequest(S, GEN_REGISTER_TYPE_FROM_NAMED_OBJECT, 0, &request);
}

void ssSetBusOutputObjectName(SimStruct* S, int32_t port, const char* name) {
    ssGenericRequest(S, GEN_BUS_OUTPUT_OBJECT_NAME, port, const_cast<char*>(name));
}

void ssSetBusOutputAsStruct(SimStruct* S, int32_t port, bool value) {
    unsigned char byte = value ? 1 : 0;
    ssGenericRequest(S, GEN_BUS_OUTPUT_AS_STRUCT, port, &byte);
}

void ssSetBusInputAsStruct(SimStruct* S, int32_t port, bool value) {
    unsigned char byte = value ? 1 : 0;
    ssGenericRequest(S, GEN_BUS_INPUT_AS_STRUCT, port, &byte);
}

void ssSetInputPortBusMode(SimStruct* S, int32_t port, int32_t mode) {
    if (S->blockLink) ssGenericRequest(S, GEN_INPUT_PORT_BUS_MODE, port, &mode);
}

void ssSetOutputPortBusMode(SimStruct* S, int32_t port, int32_t mode) {
    if (S->blockLink) ssGenericRequest(S, GEN_OUTPUT_PORT_BUS_MODE, port, &mode);
}

void ssSetTimeSource(SimStruct* S, int32_t source) { ssGenericRequest(S, GEN_TIME_SOURCE, source, nullptr); }

void ssSetAsyncTimerResolutionEl(SimStruct* S, double resolution, int32_t element) {
    ssAsyncTimerRequest request{resolution, 0};
    ssGenericRequest(S, GEN_ASYNC_TIMER_RESOLUTION_EL, element, &request);
}

void ssSetAsyncTimerDataTypeEl(SimStruct* S, DTypeId id, int32_t element) {
    ssAsyncTimerRequest request{0.0, id};
    ssGenericRequest(S, GEN_ASYNC_TIMER_DATA_TYPE, element, &request);
}

void ssSetAsyncTaskPriorities(SimStruct* S, int32_t count, const int32_t* priorities) {
    ssGenericRequest(S, GEN_ASYNC_TASK_PRIORITIES, count, const_cast<int32_t*>(priorities));
}
