#!/bin/bash
# A block is a name looked up in the blocks folder, never a path: run, sizes
# and describe refuse a path before any library is opened, so a planted
# library's constructor never runs.
#   unsafe_load_test.sh ZEVK BLOCKS-DIR PLANTED-LIBRARY SUFFIX
zevk="$1" blocks="$2" planted="$3" suffix="$4"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf elsewhere control mark
mkdir -p elsewhere control
cp "$planted" "elsewhere/evil$suffix"
export ZEVK_PLANTED_MARK="$PWD/mark"
relative=$(python3 -c "import os,sys; print(os.path.relpath(sys.argv[1], sys.argv[2]))" "$PWD/elsewhere/evil" "$blocks")

printf '{"block": "%s", "calls": [{"flag": 0}]}' "$relative" >script.json
for args in "sizes $relative" "sizes $PWD/elsewhere/evil" "describe $relative 1" "describe $PWD/elsewhere/evil" \
  "run script.json" "sizes evil.x" "sizes 9lives"; do
  # shellcheck disable=SC2086
  "$zevk" --blocks "$blocks" $args >/dev/null 2>err.txt
  status=$?
  ((status == 2)) || fail "$args: exit status $status"
  grep -q "is not a block name" err.txt || fail "$args: $(cat err.txt)"
  [[ ! -e mark ]] || { fail "$args: the planted library was loaded"; rm -f mark; }
done

# The same library under a block name in the blocks folder does run: the
# mark is a true witness.
cp "$planted" "control/Planted$suffix"
"$zevk" --blocks control sizes Planted >/dev/null 2>&1
[[ -e mark ]] || fail "the control library left no mark"

rm -rf elsewhere control mark script.json err.txt
if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all unsafe-load checks passed"
