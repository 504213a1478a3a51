// The state of the one MEX call in progress on this thread.
#pragma once

#include <pthread.h>

#include <csetjmp>
#include <memory>
#include <new>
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

// Makes a key of the thread storage whose value `release` gets back when
// its thread ends; throws std::system_error when the platform has none left.
pthread_key_t newThreadKey(void (*release)(void*));

// This thread's T, made on the heap when first asked for and deleted by the
// thread storage key's release as the thread ends.
//
// Not a thread_local object: the C++ runtime destroys those in an order of
// its own, and under MinGW their storage is emulated and may already be
// freed (by a thread storage release of libgcc) when their destructors run.
// A key's release is handed the object itself, so it reaches nothing else
// of the ending thread. Where thread_local is native, a plain pointer
// (nothing to destroy) caches the object for the call path; the release
// clears it, so a call made later in the thread's end makes a new object,
// which the thread storage releases in a further round.
template <typename T>
class PerThread {
public:
    static T& get() {
#if !defined(_WIN32)
        if (cached_) [[likely]] return *cached_;
#endif
        return find();
    }

private:
    static void release(void* value) {
        delete static_cast<T*>(value);
#if !defined(_WIN32)
        if (cached_ == value) cached_ = nullptr;
#endif
    }

    [[gnu::noinline]] static T& find() {
        static const pthread_key_t key = newThreadKey(&release);
        auto* value = static_cast<T*>(pthread_getspecific(key));
        if (!value) {
            auto made = std::make_unique<T>();
            if (pthread_setspecific(key, made.get()) != 0) throw std::bad_alloc();
            value = made.release();
        }
#if !defined(_WIN32)
        cached_ = value;
#endif
        return *value;
    }

#if !defined(_WIN32)
    static inline thread_local T* cached_ = nullptr;
#endif
};

template <typename T>
T& perThread() {
    return PerThread<T>::get();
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
