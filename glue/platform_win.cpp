#include "glue/platform.h"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace {

constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                            PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

// Every page of the range committed and readable. ReadProcessMemory alone is
// not enough: some Windows layers (Wine among them) copy a range that runs
// into a no-access page and report success, and the caller then faults.
bool pagesReadable(const void* address, size_t n) {
    uintptr_t at = reinterpret_cast<uintptr_t>(address);
    const uintptr_t end = at + n;
    if (end < at) return false;
    while (at < end) {
        MEMORY_BASIC_INFORMATION info;
        if (VirtualQuery(reinterpret_cast<const void*>(at), &info, sizeof info) == 0) return false;
        if (info.State != MEM_COMMIT || (info.Protect & (PAGE_GUARD | PAGE_NOACCESS)) != 0 ||
            (info.Protect & kReadable) == 0) {
            return false;
        }
        const uintptr_t regionEnd = reinterpret_cast<uintptr_t>(info.BaseAddress) + info.RegionSize;
        if (regionEnd <= at) return false;
        at = regionEnd;
    }
    return true;
}

}  // namespace

// Checked page by page, then copied with ReadProcessMemory, which fails on an
// unreadable address instead of faulting.
bool copyReadable(const void* address, void* out, size_t n) {
    if (!pagesReadable(address, n)) return false;
    SIZE_T got = 0;
    return ReadProcessMemory(GetCurrentProcess(), address, out, n, &got) && got == n;
}
