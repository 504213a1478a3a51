#!/bin/bash
# The whole test suite:
#   - a normal build with every test, the Octave suite included;
#   - a build under AddressSanitizer and UndefinedBehaviorSanitizer;
#   - the threads test (records driven from eight threads) under
#     ThreadSanitizer;
#   - the 32-bit quadrature decoder with its 32-bit host, under qemu-user;
#   - a bounded run of the fuzzer over every deliverable (ZEVK_FUZZ_SECONDS,
#     default 120), then its corpus replayed against the 32-bit decoder;
#   - the Windows deliverables, cross-built and tested under Wine.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"
bash "$root/scripts/setup.sh"

# Each build is configured afresh, so that options left in a build folder by
# an earlier configure (sanitizers, say) cannot change what runs here.
run_build() {  # run_build DIR CMAKE-ARGS...
  local dir="$1"; shift
  echo "=== $dir"
  cmake --fresh -S "$root" -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  (cd "$dir" && ctest --output-on-failure -j"$jobs")
}

run_build "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEVK_TESTS=ON -DZEVK_REQUIRE_OCTAVE=ON -DZEVK_WERROR=ON
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_build "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DZEVK_SANITIZE=ON
echo "=== $root/build-tsan (threads under ThreadSanitizer)"
cmake --fresh -S "$root" -B "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEVK_TSAN=ON >/dev/null
cmake --build "$root/build-tsan" -j"$jobs" --target threads_test
TSAN_OPTIONS=halt_on_error=1 "$root/build-tsan/tests/threads_test"
bash "$root/scripts/test32.sh"
echo "=== fuzz"
bash "$root/scripts/fuzz.sh" "${ZEVK_FUZZ_SECONDS:-120}"
echo "=== fuzz corpus against the 32-bit decoder"
qemu-i386 -L /usr/lib32 "${ZEVK_BUILD32_DIR:-$root/build-m32}/fuzz/fuzz_replay_qdec" \
  "${ZEVK_MEX32_DIR:-$root/build/mex32}" "$root/build-fuzz/fuzz-corpus" "$root/build-fuzz/fuzz-seeds"
bash "$root/scripts/windows.sh"
echo "all tests passed"
