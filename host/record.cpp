// A host record's life: the entries the host offers the deliverable, the
// record's construction and the calls made on it.
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <utility>

#include "glue/numeric.h"
#include "glue/protocol.h"

#include "host/call_context.h"
#include "host/host.h"

namespace zevk::host {

using nlohmann::json;

namespace {

// Offered or requested sizes beyond this are refused rather than allocated.
constexpr int kMaxDWork = 1 << 16;
constexpr int kMaxDims = 64;
constexpr int kMaxPriorities = 1 << 16;

// What the host must notice of an operation, recorded or not.
enum class OpKind { Other, InputPort, OutputPort, ParamCount, DWorkName };

// What the host notices of each traced operation, by id: the port of a port
// operation, the parameter count declared and the work-vector names.
constexpr auto kOpKinds = [] {
    std::array<OpKind, kNumTraceOps> kinds{};
    for (size_t id = 0; id < kNumTraceOps; ++id) {
        switch (kTraceOps[id].subject) {
            case TraceSubject::InputPort: kinds[id] = OpKind::InputPort; break;
            case TraceSubject::OutputPort: kinds[id] = OpKind::OutputPort; break;
            case TraceSubject::Other: kinds[id] = OpKind::Other; break;
        }
    }
    kinds[static_cast<size_t>(TraceOp::ssSetNumSFcnParams)] = OpKind::ParamCount;
    kinds[static_cast<size_t>(TraceOp::ssSetDWorkName)] = OpKind::DWorkName;
    return kinds;
}();

OpKind classify(int32_t op) {
    return op >= 0 && static_cast<size_t>(op) < kNumTraceOps ? kOpKinds[static_cast<size_t>(op)] : OpKind::Other;
}

// The protocol's rows by flag, so that asking for one costs a single look-up.
constexpr int32_t kMaxTableFlag = 255;
const MethodFlag* methodRow(int32_t flag) {
    static constexpr auto table = [] {
        std::array<const MethodFlag*, kMaxTableFlag + 1> t{};
        for (const MethodFlag& row : kMethodFlags) t.at(static_cast<size_t>(row.flag)) = &row;
        return t;
    }();
    if (flag >= 0 && flag <= kMaxTableFlag) return table[static_cast<size_t>(flag)];
    return findMethodFlag(flag);
}

}  // namespace

// The host entries a record offers the deliverable.
struct RecordCallbacks {
    static Record* of(SimStruct* S) { return static_cast<Record*>(S->hostData); }

    static int registerPorts(Record* r, int n, bool input) {
        const bool refuse = input ? r->options_.refuseInputPorts : r->options_.refuseOutputPorts;
        if (refuse || n < 0 || n > kMaxPortCount) return 0;
        auto& ports = input ? r->inputs_ : r->outputs_;
        auto& slots = input ? r->inputSlots_ : r->outputSlots_;
        ports.assign(static_cast<size_t>(n), ssPortRecord{});
        slots.clear();
        slots.resize(static_cast<size_t>(n));
        (input ? r->touchedInputs_ : r->touchedOutputs_) = {};
        (input ? r->record_.inputs : r->record_.outputs) = ports.empty() ? nullptr : ports.data();
        r->record_.sizes[input ? SZ_NUM_INPUT_PORTS : SZ_NUM_OUTPUT_PORTS] = n;
        return 1;
    }
    static int registerInputs(void* arg, int n) { return registerPorts(static_cast<Record*>(arg), n, true); }
    static int registerOutputs(void* arg, int n) { return registerPorts(static_cast<Record*>(arg), n, false); }

    static int registerDWork(SimStruct* S, int n) {
        Record* r = of(S);
        if (n < 0) return 0;
        int count = std::min(n, kMaxDWork);
        if (r->options_.maxDWork) count = std::min(count, std::max(0, *r->options_.maxDWork));
        r->dwork_.assign(static_cast<size_t>(count), ssDWorkRecord{});
        r->dworkNames_.assign(static_cast<size_t>(count), std::nullopt);
        r->record_.dwork = r->dwork_.empty() ? nullptr : r->dwork_.data();
        r->record_.sizes[SZ_NUM_DWORK] = count;
        return count == n ? 1 : 0;
    }

    static int setDims(SimStruct* S, int port, const DimsInfo_T* dims, bool input) {
        Record* r = of(S);
        if (r->options_.dimensionSetterFails || !dims) return 0;
        auto& ports = input ? r->inputs_ : r->outputs_;
        if (port < 0 || static_cast<size_t>(port) >= ports.size()) return 0;
        std::vector<int32_t> sizes;
        if (dims->numDims > 0) {
            if (dims->numDims > kMaxDims || !dims->dims) return 0;
            sizes.assign(dims->dims, dims->dims + dims->numDims);  // the host keeps its own copy
        }
        touch(r, input, port);
        shadow(r, port, input)->dims = std::move(sizes);
        ports[static_cast<size_t>(port)].width = dims->width;
        ports[static_cast<size_t>(port)].setMask |= PORT_SET_WIDTH;
        return 1;
    }
    static int setInputDims(SimStruct* S, int port, const DimsInfo_T* d) { return setDims(S, port, d, true); }
    static int setOutputDims(SimStruct* S, int port, const DimsInfo_T* d) { return setDims(S, port, d, false); }

    // R is Record or const Record.
    template <typename R>
    static auto slot(R* r, int port, bool input) -> decltype(&r->inputSlots_[0]) {
        auto& s = input ? r->inputSlots_ : r->outputSlots_;
        return port >= 0 && static_cast<size_t>(port) < s.size() ? &s[static_cast<size_t>(port)] : nullptr;
    }
    template <typename R>
    static auto shadow(R* r, int port, bool input) -> decltype(&r->inputSlots_[0].shadow) {
        auto* s = slot(r, port, input);
        return s ? &s->shadow : nullptr;
    }

    static int generic(SimStruct* S, int code, int index, void* data) {
        Record* r = of(S);
        // The payload is built only for a call whose operations are recorded.
        const bool recording = r->current_ && r->options_.recordOps;
        json payload = nullptr;
        int handled = 1;
        switch (code) {
            case GEN_REGISTER_TYPE_FROM_NAMED_OBJECT: {
                auto* req = static_cast<ssNamedTypeRequest*>(data);
                if (req && req->name) {
                    std::string name = utf8Text(req->name);
                    auto it = r->options_.busTypes.find(req->name);
                    if (req->id) *req->id = it != r->options_.busTypes.end() ? it->second : INVALID_DTYPE_ID;
                    if (recording) payload = name;
                    if (r->current_) r->current_->busTypesRequested.push_back(std::move(name));
                } else if (req && req->id) {
                    *req->id = INVALID_DTYPE_ID;
                }
                break;
            }
            case GEN_ASYNC_TIMER_RESOLUTION_EL:
                if (auto* req = static_cast<ssAsyncTimerRequest*>(data)) {
                    if (recording) payload = jsonNumber(req->resolution);
                    r->async_.resolution[index] = req->resolution;
                }
                break;
            case GEN_ASYNC_TIMER_DATA_TYPE:
                if (auto* req = static_cast<ssAsyncTimerRequest*>(data)) {
                    if (recording) payload = req->dataType;
                    r->async_.timerDataType = req->dataType;
                }
                break;
            case GEN_ASYNC_TASK_PRIORITIES:
                if (data && index >= 0 && index <= kMaxPriorities) {
                    auto* p = static_cast<const int32_t*>(data);
                    std::vector<int32_t> copy(p, p + index);
                    if (recording) payload = copy;
                    r->async_.priorities = std::move(copy);
                }
                break;
            case GEN_TIME_SOURCE: r->async_.timeSource = index; break;
            case GEN_BUS_OUTPUT_OBJECT_NAME:
                if (data) {
                    std::string name = utf8Text(static_cast<const char*>(data));
                    if (recording) payload = name;
                    if (auto* s = shadow(r, index, false)) s->busName = std::move(name);
                }
                break;
            case GEN_BUS_OUTPUT_AS_STRUCT:
            case GEN_BUS_INPUT_AS_STRUCT:
                if (data) {
                    bool value = *static_cast<const unsigned char*>(data) != 0;
                    payload = value;
                    if (auto* s = shadow(r, index, code == GEN_BUS_INPUT_AS_STRUCT)) s->busAsStruct = value;
                }
                break;
            case GEN_INPUT_PORT_BUS_MODE:
            case GEN_OUTPUT_PORT_BUS_MODE:
                if (data) {
                    int mode = *static_cast<const int32_t*>(data);
                    payload = mode;
                    if (auto* s = shadow(r, index, code == GEN_INPUT_PORT_BUS_MODE)) s->busMode = mode;
                }
                break;
            case GEN_DYNAMIC_INPUT_DIMENSION:
            case GEN_DYNAMIC_OUTPUT_DIMENSION:
                if (data) payload = *static_cast<const int32_t*>(data);
                break;
            case GEN_NDIM_START:
            case GEN_BEFORE_INITIALIZE_SIZES: break;
            default: handled = 0; break;
        }
        if (recording) r->current_->ops.push_back(json::array({"request", code, index, payload}));
        return handled;
    }

    // A port the record does not have cannot change, and one already on
    // the list needs no second entry.
    static void touch(Record* r, bool input, int port) {
        if (!r->options_.trackTouchedPorts) return;
        Record::PortSlot* s = slot(r, port, input);
        if (!s || s->touched) return;
        s->touched = true;
        Record::TouchedList& list = input ? r->touchedInputs_ : r->touchedOutputs_;
        if (list.last >= 0) {
            slot(r, list.last, input)->nextTouched = port;
        } else {
            list.first = port;
        }
        list.last = port;
    }

    // Both calls are the last thing done, so that the common case, an
    // operation not recorded that the host need not notice, is a few tests.
    static void trace(SimStruct* S, int32_t op, int nargs, const ssTraceArg* args) {
        Record* r = of(S);
        if (r->current_ && r->options_.recordOps) return noticeAndRecord(r, op, nargs, args);
        const OpKind kind = classify(op);
        if (kind != OpKind::Other) notice(r, kind, nargs, args);
    }

    [[gnu::noinline]] static void noticeAndRecord(Record* r, int32_t op, int nargs, const ssTraceArg* args) {
        notice(r, classify(op), nargs, args);
        record(*r->current_, op, nargs, args);
    }

    // What the host keeps of an operation besides its record.
    [[gnu::noinline]] static void notice(Record* r, OpKind kind, int nargs, const ssTraceArg* args) {
        switch (kind) {
            case OpKind::InputPort:
            case OpKind::OutputPort:
                if (nargs >= 1 && args[0].kind == TRACE_INT && args[0].i >= 0 && args[0].i <= INT32_MAX) {
                    touch(r, kind == OpKind::InputPort, static_cast<int>(args[0].i));
                }
                break;
            case OpKind::ParamCount:
                if (r->current_) r->current_->paramCountDeclared = true;
                break;
            case OpKind::DWorkName: keepDWorkName(r, nargs, args); break;
            case OpKind::Other: break;
        }
    }

    // Work-vector names are only borrowed: keep a copy of the text now.
    static void keepDWorkName(Record* r, int nargs, const ssTraceArg* args) {
        if (nargs != 2 || args[0].kind != TRACE_INT || args[1].kind != TRACE_TEXT || !args[1].s) return;
        const int64_t index = args[0].i;
        if (index >= 0 && static_cast<size_t>(index) < r->dworkNames_.size()) {
            r->dworkNames_[static_cast<size_t>(index)] = utf8Text(args[1].s);
        }
    }

    // Kept out of trace, so that an operation not recorded costs no more than
    // its classification.
    [[gnu::noinline]] static void record(CallResult& result, int32_t op, int nargs, const ssTraceArg* args) {
        // An id this host does not know is recorded as the number it is.
        const TraceOpRow* row = findTraceOp(op);
        json entry = json::array({row ? json(row->name) : json(op)});
        for (int i = 0; i < nargs; ++i) {
            switch (args[i].kind) {
                case TRACE_INT: entry.push_back(args[i].i); break;
                case TRACE_REAL: entry.push_back(jsonNumber(args[i].d)); break;
                case TRACE_TEXT: entry.push_back(args[i].s ? json(utf8Text(args[i].s)) : json(nullptr)); break;
            }
        }
        result.ops.push_back(std::move(entry));
    }
};

Record::Record(const Deliverable& block, std::vector<ArrayPtr> params, HostOptions options)
    : block_(block), options_(std::move(options)), params_(std::move(params)) {
    for (auto& p : params_) paramPtrs_.push_back(p.get());
    init();
}

Record::Record(const Deliverable& block, Borrowed borrowed, HostOptions options)
    : block_(block), options_(std::move(options)), paramPtrs_(std::move(borrowed.params)) {
    init();
}

void Record::init() {
    paramAttributes_.assign(paramPtrs_.size(), 0);
    // Both outlive the record, so the record points at the text itself.
    const std::string& modelName = options_.modelName ? *options_.modelName : block_.name();

    SimStruct& S = record_;
    S.tag = kRecordTag;
    S.modelName = modelName.c_str();
    S.path = modelName.c_str();
    S.root = &record_;
    S.numParamsGiven = static_cast<int32_t>(paramPtrs_.size());
    S.params = paramPtrs_.empty() ? nullptr : paramPtrs_.data();
    S.paramAttributes = paramAttributes_.empty() ? nullptr : paramAttributes_.data();
    S.regNumInputPortsFcn = RecordCallbacks::registerInputs;
    S.regNumInputPortsFcnArg = this;
    S.regNumOutputPortsFcn = RecordCallbacks::registerOutputs;
    S.regNumOutputPortsFcnArg = this;
    if (options_.dimensionSetter) {
        S.setInputPortDimensionInfoFcn = RecordCallbacks::setInputDims;
        S.setOutputPortDimensionInfoFcn = RecordCallbacks::setOutputDims;
    }
    if (options_.dworkRegistration) S.regNumDWorkFcn = RecordCallbacks::registerDWork;
    S.numSampleTimeSlots = 1;
    S.sampleTimes = sampleTimes_;
    S.offsetTimes = offsetTimes_;
    S.numCallSystemSlots = static_cast<int32_t>(std::size(callSystem_));
    S.callSystemOutputs = callSystem_;
    S.blockLink = options_.blockLink ? &linkToken_ : nullptr;
    info_.simMode = options_.sizesCallOnly ? SS_SIMMODE_SIZES_CALL_ONLY : SS_SIMMODE_NORMAL;
    info_.genericFcn = options_.genericFunction ? RecordCallbacks::generic : nullptr;
    S.mdlInfo = &info_;
    S.trace = RecordCallbacks::trace;
    S.hostData = this;
}

Record::~Record() {
    // A host always terminates the blocks it sized, so whatever a block
    // keeps until then is released even when a caller forgot to terminate.
    if (sized_ && !terminated_ && record_.methods.mdlTerminate) method(FLAG_TERMINATE);
    // A pointer argument kept past the record's life must not find a record.
    *static_cast<volatile uint64_t*>(&record_.tag) = 0;
}

ArrayPtr Record::pointerArgument() const {
    double rows[kRecordPointerRows];
    encodeRecordPointer(reinterpret_cast<uintptr_t>(&record_), rows);
    return makeDouble(std::vector<double>(rows, rows + kRecordPointerRows), static_cast<size_t>(kRecordPointerRows));
}

CallResult Record::call(int nlhs, mxArray** plhs, int nrhs, const mxArray** prhs) {
    CallResult r;
    if (options_.recordOps) r.ops = json::array();
    record_.errorStatus = nullptr;
    current_ = &r;
    invokeMex(r, block_.entry(), nlhs, plhs, nrhs, prhs);
    current_ = nullptr;
    if (record_.errorStatus) r.errorStatus = utf8Text(record_.errorStatus);
    return r;
}

namespace {

// The arguments every call passes besides the record: an empty array, the
// flag and the record-pointer argument. Made once per thread; the flag and
// the pointer are written before each call.
struct CallArguments {
    ArrayPtr empty = makeEmpty();
    ArrayPtr flag = makeScalar(0.0);
    static constexpr auto kRows = static_cast<size_t>(kRecordPointerRows);
    ArrayPtr pointer = makeDouble(std::vector<double>(kRows, 0.0), kRows);

    static CallArguments& get(double flag) {
        CallArguments& args = perThread<CallArguments>();
        std::memcpy(args.flag->re.data(), &flag, sizeof flag);
        return args;
    }

    const mxArray* pointerTo(const SimStruct* record) {
        double rows[kRecordPointerRows];
        encodeRecordPointer(reinterpret_cast<uintptr_t>(record), rows);
        std::memcpy(pointer->re.data(), rows, sizeof rows);
        return pointer.get();
    }
};

}  // namespace

CallResult Record::sizesQuery() {
    CallArguments& args = CallArguments::get(0.0);
    const mxArray* rhs[] = {args.empty.get(), args.pointerTo(&record_), args.empty.get(), args.flag.get()};
    mxArray* lhs[2] = {nullptr, nullptr};
    // Sized again after a terminate: what the block keeps now needs another.
    sized_ = true;
    terminated_ = false;
    return call(1, lhs, static_cast<int>(std::size(rhs)), rhs);
}

CallResult Record::method(double flag, int32_t port, int32_t value, const DimsInfo_T* dims, double sampleTime,
                          double offsetTime) {
    record_.sizes[SZ_PORT_INDEX_ARG] = port;
    record_.callArgs.value = value;
    record_.callArgs.dims = dims;
    record_.callArgs.sampleTime = sampleTime;
    record_.callArgs.offsetTime = offsetTime;
    CallArguments& args = CallArguments::get(flag);
    const mxArray* rhs[] = {args.empty.get(), args.empty.get(), args.empty.get(), args.flag.get()};
    mxArray* lhs[2] = {nullptr, reinterpret_cast<mxArray*>(&record_)};
    if (truncToInt32(flag) == FLAG_TERMINATE) terminated_ = true;
    return call(-1, lhs, static_cast<int>(std::size(rhs)), rhs);
}

CallResult Record::mex(int nlhs, const std::vector<const mxArray*>& rhs) {
    auto pointer = pointerArgument();
    std::vector<const mxArray*> args;
    for (const mxArray* a : rhs) args.push_back(a ? a : pointer.get());
    std::vector<mxArray*> lhs = leftHandSlots(nlhs);
    if (nlhs < 0) lhs[1] = reinterpret_cast<mxArray*>(&record_);
    if (nlhs >= 0 && args.size() > 1 && args[1] == pointer.get()) {
        sized_ = true;
        terminated_ = false;
    }
    return call(nlhs, lhs.data(), static_cast<int>(args.size()), args.data());
}

const PortShadow* Record::inputShadow(int port) const {
    return RecordCallbacks::shadow(this, port, true);
}

const PortShadow* Record::outputShadow(int port) const {
    return RecordCallbacks::shadow(this, port, false);
}

std::optional<std::string> Record::dworkName(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= dworkNames_.size()) return std::nullopt;
    return dworkNames_[static_cast<size_t>(index)];
}

void Record::takeTouchedPorts(std::vector<int32_t>& inputs, std::vector<int32_t>& outputs) {
    for (int side = 0; side < 2; ++side) {
        const bool input = side == 0;
        std::vector<int32_t>& out = input ? inputs : outputs;
        TouchedList& list = input ? touchedInputs_ : touchedOutputs_;
        out.clear();
        for (int32_t port = list.first; port >= 0;) {
            PortSlot* s = RecordCallbacks::slot(this, port, input);
            out.push_back(port);
            s->touched = false;
            port = std::exchange(s->nextTouched, -1);
        }
        list = {};
    }
}

bool Record::installed(int32_t flag) const {
    const MethodFlag* row = methodRow(flag);
    return row && gateOpen(row->gate, hasDimensionMethods(&record_)) && methodEntry<mdlVoidFcn>(record_.methods, *row);
}

std::vector<std::string> Record::installedMethods() const {
    const ssMethodEntries& e = record_.methods;
    const bool dims = hasDimensionMethods(&record_);
    std::vector<std::string> names;
    if (e.mdlInitializeSizes) names.emplace_back("mdlInitializeSizes");
    for (const MethodFlag& row : kMethodFlags) {
        if (gateOpen(row.gate, dims) && methodEntry<mdlVoidFcn>(e, row)) names.emplace_back(row.name);
    }
    return names;
}

}  // namespace zevk::host
