// The state of the one MEX call in progress on this thread.
#pragma once

#include <csetjmp>
#include <string>
#include <unordered_set>
#include <vector>

#include "glue/mex.h"
#include "host/host.h"

namespace zevk::host {

struct CallContext {
    std::jmp_buf jump;
    std::unordered_set<void*> allocations;  // live mxCalloc blocks of this call
    std::vector<mxArray*> created;          // arrays made by mxCreate*, until handed back
    std::string printed;
    bool errored = false;
    std::string errorId;
    std::string errorText;
    size_t foreignFrees = 0;  // mxFree of memory this call never handed out
};

// This thread's T, made when first asked for. A thread_local object that
// needs destroying costs an initialisation check on every use; the plain
// pointer to it costs one load.
template <typename T>
[[gnu::noinline]] T& makePerThread() {
    thread_local T value;
    return value;
}
template <typename T>
T& perThread() {
    thread_local T* value = nullptr;
    if (!value) [[unlikely]] value = &makePerThread<T>();
    return *value;
}

CallContext* currentCall();
// Makes a context current for a call beginning on this thread. Each thread
// keeps its contexts, one for each call in progress, and reuses them, so
// that a call's bookkeeping keeps the room earlier calls made for it.
CallContext& beginCall();
// Frees what the call still holds, readies its context for another call and
// makes the call it interrupted, if any, current again.
void endCall(CallContext& ctx);

// One guarded MEX call, its outcome added to r.
void invokeMex(CallResult& r, MexFunction fn, int nlhs, mxArray** plhs, int nrhs, const mxArray** prhs);
// Room for the results a call asks for, checked before it is made.
std::vector<mxArray*> leftHandSlots(int nlhs);

}  // namespace zevk::host
