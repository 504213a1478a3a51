// The entry point every deliverable exports: the sizes query, the standalone
// record of a command-line call and the dispatcher of the host's method calls.
#include <initializer_list>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "glue/block.h"
#include "glue/mex.h"
#include "glue/params.h"
#include "glue/platform.h"
#include "glue/protocol.h"
#include "glue/ssops.h"

namespace {

const BlockMethods& blockMethods() { return kZevkBlock.methods; }

bool suppliesDimensionMethods() {
    const BlockMethods& m = blockMethods();
    return m.setInputPortDimensionInfo || m.setOutputPortDimensionInfo || m.setDefaultPortDimensionInfo;
}

void emptyOutputs(SimStruct*, int32_t) {}
void emptyUpdate(SimStruct*, int32_t) {}

void variableHitStub(SimStruct* S) { ssSetErrorStatus(S, findMethodFlag(FLAG_VAR_HIT)->text); }

void zeroCrossingStub(SimStruct* S) { ssSetErrorStatus(S, findMethodFlag(FLAG_ZERO_CROSSINGS)->text); }

// Sample time 0 from the block's sample-time parameter: [period] or
// [period offset]; anything longer is reported but its first two elements
// still apply.
void sharedSampleTimes(SimStruct* S) {
    const ParamView p = viewParam(S, kZevkBlock.sampleTimeParam);
    if (p.count > 2) {
        ssSetErrorStatus(S, kSampleTimeTooLongText);
    }
    if (p.count >= 1) ssSetSampleTime(S, 0, p.at(0));
    if (p.count >= 2) ssSetOffsetTime(S, 0, p.at(1));
}

mdlVoidFcn sampleTimeMethod() {
    return blockMethods().initializeSampleTimes ? blockMethods().initializeSampleTimes : sharedSampleTimes;
}

mdlVoidFcn terminateMethod() { return blockMethods().terminate ? blockMethods().terminate : glueNothing; }

// --- standalone record ----------------------------------------------------

int standaloneRegisterPorts(SimStruct* S, int n, int countEntry, ssPortRecord** ports) {
    if (n < 0 || n > kMaxPortCount) return 0;
    S->sizes[SZ_FLAGS] = static_cast<int32_t>(static_cast<uint32_t>(S->sizes[SZ_FLAGS]) | SZ_FLAG_PORT_COUNT);
    ssPortRecord* records = nullptr;
    if (n > 0) {
        records = static_cast<ssPortRecord*>(mxCalloc(static_cast<size_t>(n), sizeof(ssPortRecord)));
        if (!records) return 0;
    }
    S->sizes[countEntry] = n;
    *ports = records;
    return 1;
}

int standaloneRegisterInputs(void* arg, int n) {
    SimStruct* S = static_cast<SimStruct*>(arg);
    return standaloneRegisterPorts(S, n, SZ_NUM_INPUT_PORTS, &S->inputs);
}

int standaloneRegisterOutputs(void* arg, int n) {
    SimStruct* S = static_cast<SimStruct*>(arg);
    return standaloneRegisterPorts(S, n, SZ_NUM_OUTPUT_PORTS, &S->outputs);
}

bool isStandalone(const SimStruct* S) { return S->regNumInputPortsFcn == standaloneRegisterInputs; }

SimStruct* buildStandaloneRecord(int nrhs, const mxArray* prhs[]) {
    SimStruct* S = static_cast<SimStruct*>(mxCalloc(1, sizeof(SimStruct)));
    ssModelInfo* info = static_cast<ssModelInfo*>(mxCalloc(1, sizeof(ssModelInfo)));
    if (!S || !info) mexErrMsgTxt(kSizesRecordOutOfMemory);
    S->tag = kRecordTag;
    S->root = S;
    S->mdlInfo = info;
    info->simMode = SS_SIMMODE_SIZES_CALL_ONLY;
    S->modelName = kZevkBlock.name;
    S->path = kZevkBlock.name;
    const int given = nrhs > 4 ? nrhs - 4 : 0;
    S->numParamsGiven = given;
    if (given > 0) {
        // One allocation for the parameter array and the attribute words
        // after it: a command-line query pays for every call to the host.
        const size_t n = static_cast<size_t>(given);
        static_assert(sizeof(mxArray*) % alignof(uint32_t) == 0);
        void* block = mxCalloc(n, sizeof(mxArray*) + sizeof(uint32_t));
        if (!block) mexErrMsgTxt(kSizesRecordOutOfMemory);
        const mxArray** params = static_cast<const mxArray**>(block);
        for (int i = 0; i < given; ++i) params[i] = prhs[4 + i];
        S->params = params;
        S->paramAttributes = reinterpret_cast<uint32_t*>(params + n);
    }
    S->regNumInputPortsFcn = standaloneRegisterInputs;
    S->regNumInputPortsFcnArg = S;
    S->regNumOutputPortsFcn = standaloneRegisterOutputs;
    S->regNumOutputPortsFcnArg = S;
    return S;
}

// --- sizes query ------------------------------------------------------------

[[noreturn]] void failWithCallName(const char* format) {
    char message[256];
    snprintf(message, sizeof message, format, kZevkBlock.callName);
    mexErrMsgTxt(message);
    abort();  // mexErrMsgTxt does not return
}

[[noreturn]] void failNameMismatch(const char* modelName) {
    // The model name is the host's and unbounded: size the buffer to fit.
    char fixed[256];
    char* message = fixed;
    const int needed = snprintf(nullptr, 0, kNameMismatchFormat, kZevkBlock.name, modelName);
    if (needed >= static_cast<int>(sizeof fixed)) {
        char* grown = static_cast<char*>(mxCalloc(static_cast<size_t>(needed) + 1, 1));
        if (grown) message = grown;
    }
    snprintf(message, message == fixed ? sizeof fixed : static_cast<size_t>(needed) + 1, kNameMismatchFormat,
             kZevkBlock.name, modelName);
    mexErrMsgTxt(message);
    abort();
}

bool isRealNumeric(const mxArray* a) { return a && mxIsNumeric(a) && !mxIsComplex(a) && !mxIsSparse(a); }

// True when S is aligned, readable for a whole record, and carries the tag
// our host writes into every record: checked through copies, so that an
// address that is no record never faults.
bool isLiveRecord(const SimStruct* S) {
    if (!S || reinterpret_cast<uintptr_t>(S) % alignof(SimStruct) != 0) return false;
    uint64_t tag = 0;
    if (!copyReadable(S, &tag, sizeof tag) || tag != kRecordTag) return false;
    unsigned char whole[sizeof(SimStruct)];
    return copyReadable(S, whole, sizeof whole);
}

// The host's record, rebuilt from the pointer argument, or null when the
// argument is not one (then the call gets the standalone record).
SimStruct* recordFromArgument(const mxArray* arg) {
    // Too few elements rules out the common empty argument before the
    // dearer questions.
    const size_t rowsNeeded = static_cast<size_t>(kRecordPointerRows);
    if (!arg || mxGetNumberOfElements(arg) < rowsNeeded || mxGetM(arg) != rowsNeeded || !isRealNumeric(arg)) {
        return nullptr;
    }
    const ParamView rows = viewArray(arg);
    if (rows.count < rowsNeeded) return nullptr;
    if (rows.at(kRecordPointerRows - 1) != static_cast<double>(kRecordVersion)) return nullptr;
    double values[kRecordPointerRows];
    for (size_t i = 0; i < rowsNeeded; ++i) values[i] = rows.at(i);
    SimStruct* S = reinterpret_cast<SimStruct*>(decodeRecordPointer(values));
    return isLiveRecord(S) ? S : nullptr;
}

void installMethods(SimStruct* S) {
    const BlockMethods& m = blockMethods();
    ssMethodEntries& e = S->methods;
    e.mdlInitializeSizes = m.initializeSizes;
    e.mdlInitializeSampleTimes = sampleTimeMethod();
    e.mdlOutputs = emptyOutputs;
    e.mdlTerminate = terminateMethod();
    e.mdlRTW = glueNothing;
    e.mdlGetTimeOfNextVarHit = variableHitStub;
    e.mdlZeroCrossings = zeroCrossingStub;
    if (m.update) e.mdlUpdate = emptyUpdate;
    if (m.setInputPortDataType) e.mdlSetInputPortDataType = m.setInputPortDataType;
    if (m.setOutputPortDataType) e.mdlSetOutputPortDataType = m.setOutputPortDataType;
    if (m.setDefaultPortDataTypes) e.mdlSetDefaultPortDataTypes = m.setDefaultPortDataTypes;
    if (m.setInputPortDimensionInfo) e.inputPortShape.dims = m.setInputPortDimensionInfo;
    if (m.setOutputPortDimensionInfo) e.outputPortShape.dims = m.setOutputPortDimensionInfo;
    if (m.setDefaultPortDimensionInfo) e.mdlSetDefaultPortDimensionInfo = m.setDefaultPortDimensionInfo;
}

void sizesQuery(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    if (nrhs < 4) failWithCallName(kTooFewRightArgsFormat);
    if (nlhs > 1) failWithCallName(kTooManyLeftArgsFormat);
    const mxArray* flagArg = prhs[3];
    // Rows times columns is the element count; GNU Octave answers the count
    // far faster than the two dimensions.
    if (!flagArg || mxGetNumberOfElements(flagArg) != 1 || mxIsComplex(flagArg) || !mxIsNumeric(flagArg) ||
        mxIsSparse(flagArg)) {
        failWithCallName(kFlagNotIntegerFormat);
    }
    const double flag = mxGetScalar(flagArg);  // a real numeric scalar, checked above
    if (static_cast<double>(truncToInt32(flag)) != flag) {
        failWithCallName(kFlagNotIntegerFormat);
    }
    if (flag != 0.0) failWithCallName(kInvalidFlagFormat);

    SimStruct* S = recordFromArgument(prhs[1]);
    if (S) {
        const char* modelName = ssGetModelName(S);
        if (strcmp(kZevkBlock.name, kAnyModelBlockName) != 0 && strcmp(modelName, kZevkBlock.name) != 0) {
            failNameMismatch(modelName);
        }
        if (suppliesDimensionMethods()) {
            S->sizes[SZ_FLAGS] =
                static_cast<int32_t>(static_cast<uint32_t>(S->sizes[SZ_FLAGS]) | SZ_FLAG_DIMENSION_METHODS);
        }
        installMethods(S);
    } else {
        S = buildStandaloneRecord(nrhs, prhs);
    }

    S->sizes[SZ_RECORD_VERSION] = kRecordVersion;
    if (kGenericCallBeforeSizes && S->blockLink) ssGenericRequest(S, GEN_BEFORE_INITIALIZE_SIZES, 1, nullptr);
    kZevkBlock.methods.initializeSizes(S);

    mxArray* result = mxCreateDoubleMatrix(kNumSizes, 1, mxREAL);
    double* out = result ? mxGetPr(result) : nullptr;
    if (out) {
        for (int i = 0; i < kNumSizes; ++i) out[i] = S->sizes[i];
    }
    S->sizes[SZ_OPTIONS] = static_cast<int32_t>(static_cast<uint32_t>(S->sizes[SZ_OPTIONS]) | SS_OPTION_GLUE_BIT);
    if (out) {
        for (int index : kUnsignedSizes.index) out[index] = static_cast<uint32_t>(S->sizes[index]);
    }
    if (plhs) plhs[0] = result;
}

// --- method calls -------------------------------------------------------------

// The glue's own method behind a row of that kind.
void glueMethod(SimStruct* S, int32_t flag, int32_t port) {
    switch (flag) {
        case FLAG_SAMPLE_TIMES: sampleTimeMethod()(S); return;
        case FLAG_OUTPUTS: emptyOutputs(S, port == -2 ? -2 : 0); return;
        case FLAG_UPDATE: emptyUpdate(S, 0); return;
        case FLAG_TERMINATE: terminateMethod()(S); return;
        default: return;
    }
}

// Only a block with an update method knows the update flag.
bool blockKnows(const MethodFlag& row) {
    return row.kind != MethodKind::BlockEntry || (row.flag == FLAG_UPDATE && blockMethods().update);
}

// The record's entry for the row, called as Fn; the row's text when the
// record has none or the dimension-methods flag rules it out.
template <typename Fn, typename... Args>
void callEntry(SimStruct* S, const MethodFlag& row, Args... args) {
    const Fn entry = gateOpen(row.gate, hasDimensionMethods(S)) ? methodEntry<Fn>(S->methods, row) : nullptr;
    if (entry) {
        entry(S, args...);
    } else {
        ssSetErrorStatus(S, row.text);
    }
}

void dispatch(SimStruct* S, int32_t flag) {
    const MethodFlag* row = findMethodFlag(flag);
    if (!row || !blockKnows(*row)) {
        ssSetErrorStatus(S, kInvalidFlagText);
        return;
    }
    const int32_t port = S->sizes[SZ_PORT_INDEX_ARG];
    switch (row->kind) {
        case MethodKind::Glue: glueMethod(S, flag, port); return;
        case MethodKind::Stub: ssSetErrorStatus(S, row->text); return;
        case MethodKind::BlockEntry:
            if (methodEntry<mdlTaskFcn>(S->methods, *row)) {
                glueMethod(S, flag, port);
            } else {
                ssSetErrorStatus(S, row->text);
            }
            return;
        case MethodKind::Entry: break;
    }
    switch (row->args) {
        case MethodArgs::None: callEntry<mdlVoidFcn>(S, *row); return;
        case MethodArgs::Port: callEntry<mdlIntFcn>(S, *row, port); return;
        case MethodArgs::PortValue: callEntry<mdlPortIntFcn>(S, *row, port, S->callArgs.value); return;
        case MethodArgs::PortTime:
            callEntry<mdlPortTimeFcn>(S, *row, port, S->callArgs.sampleTime, S->callArgs.offsetTime);
            return;
        case MethodArgs::PortDims: callEntry<mdlPortDimsFcn>(S, *row, port, S->callArgs.dims); return;
    }
}

void methodCall(mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    if (!plhs) return;
    SimStruct* S = reinterpret_cast<SimStruct*>(plhs[1]);
    // Nobody to report to when the record is not one of the host's.
    if (!isLiveRecord(S)) return;
    const mxArray* flagArg = (prhs && nrhs >= 4) ? prhs[3] : nullptr;
    const int32_t flag = truncToInt32(viewArray(flagArg).first(-1.0));
    dispatch(S, flag);
}

}  // namespace

void glueNothing(SimStruct*) {}
void glueNothingPortType(SimStruct*, int32_t, int32_t) {}

void* glueAllocBlockData(SimStruct* S, size_t bytes) {
    if (bytes == 0) bytes = 1;
    return isStandalone(S) ? mxCalloc(bytes, 1) : calloc(bytes, 1);
}

void glueFreeBlockData(SimStruct* S, void* data) {
    if (!data) return;
    if (isStandalone(S)) {
        mxFree(data);
    } else {
        free(data);
    }
}

ZEVK_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    if (nlhs >= 0) {
        sizesQuery(nlhs, plhs, nrhs, prhs);
    } else {
        methodCall(plhs, nrhs, prhs);
    }
}
