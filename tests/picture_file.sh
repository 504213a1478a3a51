#!/bin/bash
# docs/motor_control.svg, the README's picture, is what `zevk compile` draws
# of examples/motor_control.json now. After changing the example or the
# picture, run the command below in the source tree.
set -u
zevk="$1"
blocks="$2"
source_dir="$3"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
cd "$source_dir" || exit 1
"$zevk" --blocks "$blocks" compile examples/motor_control.json --svg "$out/motor_control.svg" >/dev/null ||
  { echo "FAIL: zevk compile"; exit 1; }
if ! diff -u docs/motor_control.svg "$out/motor_control.svg" >"$out/diff"; then
  head -40 "$out/diff"
  echo "FAIL: docs/motor_control.svg differs from the picture of examples/motor_control.json (run:" \
    "build/tools/zevk/zevk compile examples/motor_control.json --svg docs/motor_control.svg)"
  exit 1
fi
echo "docs/motor_control.svg current"
