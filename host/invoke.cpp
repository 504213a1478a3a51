// The MEX call itself: the guard against a MEX error's jump, capture of what
// the call printed and returned, and the command-line sizes call.
#include <algorithm>
#include <csetjmp>
#include <stdexcept>

#include "host/call_context.h"
#include "host/host.h"

namespace zevk::host {

namespace {

// Kept apart so that the frame holding the jump buffer owns nothing that
// a MEX error's jump could skip.
int runGuarded(CallContext* ctx, MexFunction fn, int nlhs, mxArray** plhs, int nrhs, const mxArray** prhs) {
    if (setjmp(ctx->jump) != 0) return 1;
    fn(nlhs, plhs, nrhs, prhs);
    return 0;
}

}  // namespace

std::optional<std::vector<double>> CallResult::sizes() const {
    if (outputs.empty() || !outputs[0]) return std::nullopt;
    const mxArray* a = outputs[0].get();
    std::vector<double> v(numel(a));
    for (size_t i = 0; i < v.size(); ++i) v[i] = getElement(a, i);
    return v;
}

void invokeMex(CallResult& r, MexFunction fn, int nlhs, mxArray** plhs, int nrhs, const mxArray** prhs) {
    // The call ends however this function is left.
    struct Scope {
        CallContext& ctx;
        ~Scope() { endCall(ctx); }
    } scope{beginCall()};
    CallContext& ctx = scope.ctx;
    runGuarded(&ctx, fn, nlhs, plhs, nrhs, prhs);
    if (ctx.errored) {
        r.mexError = utf8Text(ctx.errorText);
        r.mexErrorId = utf8Text(ctx.errorId);
    } else if (nlhs >= 0 && plhs && plhs[0]) {
        auto it = std::find(ctx.created.begin(), ctx.created.end(), plhs[0]);
        if (it != ctx.created.end()) {
            ctx.created.erase(it);
            r.outputs.emplace_back(plhs[0]);
        }
    }
    if (!ctx.printed.empty()) r.printed += utf8Text(ctx.printed);
    r.foreignFrees = ctx.foreignFrees;
    r.callocReclaimed = ctx.allocations.size();  // freed as the call ends
}

std::vector<mxArray*> leftHandSlots(int nlhs) {
    if (nlhs > kMaxLeftHandResults) {
        throw std::invalid_argument("at most " + std::to_string(kMaxLeftHandResults) + " left-hand results, not " +
                                    std::to_string(nlhs));
    }
    return std::vector<mxArray*>(static_cast<size_t>(std::max(nlhs, 1)) + 1, nullptr);
}

CallResult invokeMex(MexFunction fn, int nlhs, mxArray** plhs, int nrhs, const mxArray** prhs, SimStruct*) {
    CallResult r;
    invokeMex(r, fn, nlhs, plhs, nrhs, prhs);
    return r;
}

CallResult commandLineSizes(const Deliverable& block, const std::vector<const mxArray*>& params, int nlhs) {
    auto empty = makeEmpty();
    auto flag = makeScalar(0.0);
    std::vector<const mxArray*> rhs{empty.get(), empty.get(), empty.get(), flag.get()};
    rhs.insert(rhs.end(), params.begin(), params.end());
    std::vector<mxArray*> lhs = leftHandSlots(nlhs);
    return invokeMex(block.entry(), nlhs, lhs.data(), static_cast<int>(rhs.size()), rhs.data());
}

}  // namespace zevk::host
