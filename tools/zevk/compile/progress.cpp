#include "tools/zevk/compile/progress.h"

#include <cstdio>
#include <unistd.h>

namespace zevk::cli {

namespace {

constexpr size_t kWorthShowing = 10000;  // instances

}  // namespace

Progress::Progress(size_t instances) : on_(instances >= kWorthShowing && isatty(STDERR_FILENO)), total_(instances) {}

Progress::~Progress() {
    if (on_) std::fputs("\r\033[K", stderr);
}

void Progress::stage(const char* name) {
    stage_ = name;
    next_ = 0;
    if (on_) show(0);
}

void Progress::show(size_t n) {
    std::fprintf(stderr, "\r\033[K%s: %zu of %zu instances", stage_, n, total_);
    std::fflush(stderr);
    next_ = n + (total_ / 100 > 0 ? total_ / 100 : 1);
}

}  // namespace zevk::cli
