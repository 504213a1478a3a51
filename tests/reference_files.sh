#!/bin/bash
# The files made from the block reference are committed; they must be what
# the generator writes now. After changing the reference, run
# `build/tools/zevk/zevk-reference .` in the source tree.
set -u
generator="$1"
source_dir="$2"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
"$generator" "$out" || { echo "FAIL: generator"; exit 1; }
failures=0
count=0
while IFS= read -r -d '' f; do
  rel="${f#"$out"/}"
  count=$((count + 1))
  if ! diff -u "$source_dir/$rel" "$f" >/dev/null 2>&1; then
    echo "FAIL: $rel differs from the generator's output (run: zevk-reference $source_dir)"
    diff -u "$source_dir/$rel" "$f" | head -20
    failures=$((failures + 1))
  fi
done < <(find "$out" -type f -print0)
# A help file left behind for a block that is gone.
for f in "$source_dir"/toolbox/*.m; do
  [[ -e "$out/toolbox/$(basename "$f")" ]] ||
    { echo "FAIL: toolbox/$(basename "$f") is not generated"; failures=$((failures + 1)); }
done
if ((failures)); then exit 1; fi
echo "$count generated files current"
