#!/bin/bash
# Coverage-guided fuzzing of every deliverable through the host of our own,
# and of the zevk tool's readers of models, literals and scripts, under
# AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer. The
# deliverables get two thirds of the time, the readers one third, shared
# between the JSON readers and those of saved models (.slx, .mdl).
#
#   bash scripts/fuzz.sh SECONDS [LIBFUZZER-OPTION...]
#
# Builds build-fuzz with clang, writes the seed corpus from the test sessions
# and fuzzes for SECONDS. The corpus grows in build-fuzz/fuzz-corpus and is
# kept for the next run. Any finding fails the script; the input that found
# it is left in build-fuzz/fuzz-findings/ (replay it with
# build-fuzz/fuzz/fuzz_blocks FILE, or fuzz_readers for a file named
# readers-*, fuzz_saved for saved-*). The readers' corpora are
# build-fuzz/fuzz-corpus-readers and build-fuzz/fuzz-corpus-saved.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || ((seconds == 0)); then
  echo "usage: bash scripts/fuzz.sh SECONDS [LIBFUZZER-OPTION...]" >&2
  exit 2
fi
shift
bash "$root/scripts/setup.sh"

dir="$root/build-fuzz"
CC=clang CXX=clang++ cmake --fresh -S "$root" -B "$dir" -DZEVK_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j"${ZEVK_JOBS:-$(nproc)}" --target fuzz_blocks fuzz_readers fuzz_corpus \
  fuzz_saved fuzz_saved_seeds

seeds="$dir/fuzz-seeds"
corpus="$dir/fuzz-corpus"
findings="$dir/fuzz-findings"
rm -rf "$seeds"
mkdir -p "$corpus" "$findings"
"$dir/fuzz/fuzz_corpus" "$seeds" "$root/fuzz/seeds.json" "$root/tests/scripts"
# The readers' seeds: a first byte picking the reader (0 model, 1 literal,
# 2 script), then the text.
reader_seeds="$dir/fuzz-seeds-readers"
reader_corpus="$dir/fuzz-corpus-readers"
rm -rf "$reader_seeds"
mkdir -p "$reader_seeds" "$reader_corpus"
for f in "$root"/examples/*.json; do { printf '\0'; cat "$f"; } >"$reader_seeds/model-${f##*/}"; done
for f in "$root"/tests/scripts/*.json; do { printf '\2'; cat "$f"; } >"$reader_seeds/script-${f##*/}"; done
n=0
while IFS= read -r literal; do
  printf '\1%s' "$literal" >"$reader_seeds/literal-$((n++))"
done <"$root/fuzz/literals.txt"

# The saved models' seeds: small packages and texts the seed writer makes.
saved_seeds="$dir/fuzz-seeds-saved"
saved_corpus="$dir/fuzz-corpus-saved"
rm -rf "$saved_seeds"
mkdir -p "$saved_seeds" "$saved_corpus"
"$dir/fuzz/fuzz_saved_seeds" "$saved_seeds"

export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Each fuzzer's progress goes to a log; a finding prints the end of it.
readers=$((seconds / 6 > 0 ? seconds / 6 : 1))
saved=$((seconds / 6 > 0 ? seconds / 6 : 1))
blocks=$((seconds - readers - saved > 0 ? seconds - readers - saved : 1))
fuzz() {  # fuzz NAME SECONDS CORPUS SEEDS [OPTION...]
  local name="$1" time="$2" corpus="$3" seeds="$4"
  shift 4
  local log="$dir/$name.log"
  if ! "$dir/fuzz/$name" -max_total_time="$time" -timeout=25 -print_final_stats=1 \
    -artifact_prefix="$findings/${name#fuzz_}-" "$@" "$corpus" "$seeds" >"$log" 2>&1; then
    tail -n 100 "$log"
    echo "fuzz: $name FINDING, input saved in $findings/ (full log: $log)" >&2
    exit 1
  fi
  grep '^stat::' "$log"
  echo "fuzz: $name: no finding in $time s (corpus: $(ls "$corpus" | wc -l) inputs)"
}
fuzz fuzz_blocks "$blocks" "$corpus" "$seeds" "$@"
fuzz fuzz_readers "$readers" "$reader_corpus" "$reader_seeds" "$@"
fuzz fuzz_saved "$saved" "$saved_corpus" "$saved_seeds" -rss_limit_mb=2048 "$@"
