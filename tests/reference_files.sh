#!/bin/bash
# docs/blocks.md is made from the block reference, docs/diagnostics.md from
# the diagnostics table, and both are committed; each must be
# what the generator writes now. After changing the reference, run
# `build/tools/zevk/zevk-reference .` in the source tree.
set -u
generator="$1"
source_dir="$2"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
"$generator" "$out" || { echo "FAIL: generator"; exit 1; }
for rel in docs/blocks.md docs/diagnostics.md; do
  if ! diff -u "$source_dir/$rel" "$out/$rel"; then
    echo "FAIL: $rel differs from the generator's output (run: zevk-reference $source_dir)"
    exit 1
  fi
  echo "$rel current"
done
