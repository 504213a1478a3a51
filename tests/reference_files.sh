#!/bin/bash
# docs/blocks.md is made from the block reference and committed; it must be
# what the generator writes now. After changing the reference, run
# `build/tools/zevk/zevk-reference .` in the source tree.
set -u
generator="$1"
source_dir="$2"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
"$generator" "$out" || { echo "FAIL: generator"; exit 1; }
rel=docs/blocks.md
if ! diff -u "$source_dir/$rel" "$out/$rel"; then
  echo "FAIL: $rel differs from the generator's output (run: zevk-reference $source_dir)"
  exit 1
fi
echo "$rel current"
