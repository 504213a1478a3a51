/*
 * Implements the library interface with dlopen, dlsym and dlclose, and finds the running program
 * through the /proc/self/exe link.
 */
#include <dlfcn.h>

#include "host/library.h"

namespace zevk::host::library {

void* open(const std::filesystem::path& path, std::string* why) {
    // RTLD_LOCAL: deliverables must not see one another's symbols.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        // dlerror can return null, and then *why is left as the caller set it.
        if (why && reason) *why = reason;
    }
    return handle;
}

void* symbol(void* handle, const char* name) { return dlsym(handle, name); }

void close(void* handle) { dlclose(handle); }

std::filesystem::path programPath() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    // Any failure reading the link gives an empty path.
    return error ? std::filesystem::path{} : path;
}

}  // namespace zevk::host::library
