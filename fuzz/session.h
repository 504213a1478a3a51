// One fuzz session run against a loaded deliverable, with the checks made
// after every call. Shared by the fuzzer and the replay of its corpus
// against the 32-bit build; the checks that need AddressSanitizer are made
// where it is on.
#pragma once

#include "fuzz/fuzz_input.h"
#include "host/host.h"

namespace zevk::fuzz {

// Runs every call of s on d; a failed check prints what failed and aborts.
void runSession(const host::Deliverable& d, Session& s);

}  // namespace zevk::fuzz
