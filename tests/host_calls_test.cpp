// The host's own bookkeeping of a call: what a call leaves behind for the
// next one on the same thread, calls made from inside a call, and a record
// that keeps no operations seeing everything else a recording one sees.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "glue/protocol.h"
#include "tests/support.h"

namespace zevk::test {
namespace {

// Stand-ins for a deliverable's mexFunction.
void printsLeaksAndFails(int, mxArray*[], int, const mxArray*[]) {
    mexPrintf("about to fail %d\n", 7);
    mxCalloc(4, 8);
    mxCalloc(1, 1);
    void* freed = mxCalloc(2, 2);
    mxFree(freed);
    int local = 0;
    mxFree(&local);  // not the call's memory: counted, left alone
    mxCreateDoubleMatrix(2, 2, mxREAL);
    mexErrMsgIdAndTxt("test:fail", "failed after %d", 3);
}

void doesNothing(int, mxArray*[], int, const mxArray*[]) {}

void returnsVector(int, mxArray* plhs[], int, const mxArray*[]) {
    plhs[0] = mxCreateDoubleMatrix(1, 3, mxREAL);
    mxGetPr(plhs[0])[2] = 5.0;
}

// Calls the function its first argument names from inside the call.
void callsInside(int, mxArray*[], int, const mxArray* prhs[]) {
    mexPrintf("outer ");
    void* outer = mxCalloc(1, 16);
    host::MexFunction inner;
    std::memcpy(&inner, mxGetData(prhs[0]), sizeof inner);
    host::CallResult r = host::invokeMex(inner, 0, nullptr, 0, nullptr);
    // The inner call's outcome is its own; this call goes on with its memory.
    if (r.mexError && r.callocReclaimed == 2) mexPrintf("inner failed and was reclaimed ");
    mxFree(outer);
    mxCalloc(1, 8);
}

host::CallResult call(host::MexFunction fn, int nlhs = 0) {
    mxArray* lhs[2] = {nullptr, nullptr};
    return host::invokeMex(fn, nlhs, lhs, 0, nullptr);
}

TEST(HostCalls, ACallLeavesNothingForTheNext) {
    const CallResult failed = call(printsLeaksAndFails);
    EXPECT_EQ(failed.printed, "about to fail 7\n");
    EXPECT_EQ(failed.mexError, "failed after 3");
    EXPECT_EQ(failed.mexErrorId, "test:fail");
    EXPECT_EQ(failed.callocReclaimed, 2u);
    EXPECT_EQ(failed.foreignFrees, 1u);
    EXPECT_TRUE(failed.outputs.empty());

    for (host::MexFunction fn : {doesNothing, returnsVector}) {
        const CallResult r = call(fn, 1);
        EXPECT_EQ(r.printed, "");
        EXPECT_FALSE(r.mexError);
        EXPECT_FALSE(r.mexErrorId);
        EXPECT_EQ(r.callocReclaimed, 0u);
        EXPECT_EQ(r.foreignFrees, 0u);
        EXPECT_TRUE(r.ops.empty());
        EXPECT_EQ(host::callToJson(r)["ops"], json::array());
    }
    EXPECT_EQ(call(returnsVector, 1).sizes(), std::vector<double>({0, 0, 5}));
}

TEST(HostCalls, ACallInsideACallKeepsItsOwnBookkeeping) {
    const host::MexFunction inner = printsLeaksAndFails;
    host::ArrayPtr arg = host::makeMatrix(mxUINT64_CLASS, 1, 1);
    std::memcpy(arg->re.data(), &inner, sizeof inner);
    const mxArray* rhs[] = {arg.get()};
    const CallResult r = host::invokeMex(callsInside, 0, nullptr, 1, rhs);
    EXPECT_FALSE(r.mexError);
    EXPECT_EQ(r.printed, "outer inner failed and was reclaimed ");
    EXPECT_EQ(r.callocReclaimed, 1u) << "only the block the outer call left";
    EXPECT_EQ(r.foreignFrees, 0u);
    EXPECT_EQ(call(doesNothing).printed, "");
}

struct Dialog {
    const char* block;
    std::vector<std::string_view> params;
};

// Blocks that between them name work vectors, register bus types, set bus
// names and modes, declare dimensions and asynchronous attributes.
const std::vector<Dialog> kDialogs = {
    {"ZEVK_PWM_HighSpeed", {"0.01", "[0 1]", "5", "[1 1]", "1", "[7 5 0]", "[1 4 0]", "3"}},
    {"ZEVK_Lcd_Output",
     {"[0 100]", "[5 100]", "[2 3 4 0 0 0 0 0 0 0 -1 0 0 0 0 0 0 0 0 0]", "[2 3 4 0 0 0 0 0 0 0 1 2 0 0 0 0 0 0 0 0]",
      "{'BusA', 'BusB'}", "0.01", "3"}},
    {"ZEVK_ADC", {"0.01", "[]", "[5 5]", "0", "[4 1]"}},
    {"ZEVK_MCPWM", {"[-7]", "5", "1", "1", "{}", "0.01", "0"}},
    {"ZEVK_Interrupt", {"0", "0", "0", "0", "32", "1", "2", "1e-6", "3"}},
    {"ZEVK_UART_Rx", {"0.01", "1", "-1", "2"}},
};

// A record driven through a short compile-like session.
struct Session {
    std::vector<CallResult> calls;
    json record;
    std::vector<std::vector<int32_t>> touchedInputs, touchedOutputs;  // after each call

    Session(const Dialog& d, bool recordOps) {
        HostOptions options;
        options.busTypes["BusA"] = 20;
        options.recordOps = recordOps;
        options.trackTouchedPorts = true;
        std::vector<ArrayPtr> params;
        for (std::string_view text : d.params) params.push_back(lit(text));
        Record r(block(d.block), std::move(params), options);
        int32_t sizes[2] = {1, 1};
        const DimsInfo_T dims = {1, 2, sizes, nullptr};
        auto step = [&](CallResult c) {
            calls.push_back(std::move(c));
            touchedInputs.emplace_back();
            touchedOutputs.emplace_back();
            r.takeTouchedPorts(touchedInputs.back(), touchedOutputs.back());
        };
        step(r.sizesQuery());
        step(r.method(FLAG_SAMPLE_TIMES));
        step(r.method(FLAG_INPUT_TYPE, 0, SS_DOUBLE));
        step(r.method(FLAG_INPUT_DIMS, 0, 0, &dims));
        step(r.method(FLAG_DEFAULT_DIMS));
        step(r.method(FLAG_DEFAULT_TYPES));
        record = r.toJson();
        step(r.method(FLAG_TERMINATE));
    }
};

// The ports a call's operations name, each once in the order first named,
// as far as the record has them.
std::vector<int32_t> portsNamed(const CallResult& c, std::string_view side, const json& ports) {
    std::vector<int32_t> named;
    for (const json& op : c.ops) {
        const std::string name = op[0];
        if (name.rfind("ssSet", 0) != 0 && name.rfind("ssGet", 0) != 0) continue;
        if (name.compare(5, side.size(), side) != 0 || op.size() < 2 || !op[1].is_number_integer()) continue;
        const int32_t port = op[1];
        if (port >= 0 && static_cast<size_t>(port) < ports.size() &&
            std::find(named.begin(), named.end(), port) == named.end()) {
            named.push_back(port);
        }
    }
    return named;
}

TEST(HostCalls, ARecordThatKeepsNoOperationsSeesEverythingElse) {
    for (const Dialog& d : kDialogs) {
        SCOPED_TRACE(d.block);
        const Session recorded(d, true), plain(d, false);
        ASSERT_EQ(recorded.calls.size(), plain.calls.size());
        EXPECT_EQ(recorded.record, plain.record);
        for (size_t i = 0; i < plain.calls.size(); ++i) {
            SCOPED_TRACE("call " + std::to_string(i));
            const CallResult& rc = recorded.calls[i];
            const CallResult& pc = plain.calls[i];
            EXPECT_TRUE(pc.ops.empty());
            json withoutOps = host::callToJson(rc);
            withoutOps["ops"] = json::array();
            EXPECT_EQ(host::callToJson(pc), withoutOps);
            EXPECT_EQ(pc.paramCountDeclared, rc.paramCountDeclared);
            EXPECT_EQ(pc.busTypesRequested, rc.busTypesRequested);
            EXPECT_EQ(pc.paramCountDeclared, !opsNamed(rc, "ssSetNumSFcnParams").empty());
            EXPECT_EQ(plain.touchedInputs[i], portsNamed(rc, "InputPort", recorded.record["inputs"]));
            EXPECT_EQ(plain.touchedOutputs[i], portsNamed(rc, "OutputPort", recorded.record["outputs"]));
            EXPECT_EQ(plain.touchedInputs[i], recorded.touchedInputs[i]);
            EXPECT_EQ(plain.touchedOutputs[i], recorded.touchedOutputs[i]);
        }
        EXPECT_FALSE(recorded.calls[0].ops.empty());
        // Work-vector names come from the operations that set them.
        const json& dwork = plain.record["dwork"];
        size_t named = 0;
        for (const CallResult& c : recorded.calls) {
            for (const json& op : opsNamed(c, "ssSetDWorkName")) {
                EXPECT_EQ(dwork.at(op[1].get<size_t>())["name"], op[2]);
                ++named;
            }
        }
        if (std::string_view(d.block) == "ZEVK_PWM_HighSpeed") {
            EXPECT_GT(named, 0u);
        }
        EXPECT_FALSE(plain.touchedInputs[0].empty() && plain.touchedOutputs[0].empty()) << "the sizes query sets ports";
    }
}

}  // namespace
}  // namespace zevk::test
