#!/bin/bash
# The performance benchmark (README.md, "Performance"): builds the RelWithDebInfo tree
# (ZEVK_BENCH_BUILD, default build/) and prints its figures. Not a test.
#   bash bench/run.sh [--quick]     --quick leaves out the 1,000,000-instance run and the
#                                   instruction count of the picture
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZEVK_BENCH_BUILD:-$root/build}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target bench_inputs >/dev/null
python3 "$root/bench/run.py" "$build" "$@"
