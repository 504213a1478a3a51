#!/bin/bash
# The install layout as a user gets it: cmake --install into a fresh prefix,
# zevk run from its bin folder with the installed deliverables, and GNU
# Octave through the prefix's setup script: a sizes query and a block's help.
set -u
build="$1"
octave="${2:-}"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL: cmake --install"; exit 1; }
toolbox="$prefix/share/zevk/toolbox"
for f in bin/zevk share/zevk/zevk_setup.m share/zevk/README.md share/zevk/docs/blocks.md \
         share/zevk/examples/motor_control.json; do
  [[ -e "$prefix/$f" ]] || fail "$f not installed"
done
# Each listed block's deliverable, its .mex name and its help file.
mapfile -t blocks < "$(dirname "$0")/../blocks/blocks.txt"
n=$(ls "$toolbox"/ZEVK_*.mexa64 | wc -l)
[[ "$n" == "${#blocks[@]}" ]] || fail "$n deliverables installed, not ${#blocks[@]}"
for b in "${blocks[@]}"; do
  for f in "$b.mexa64" "$b.mex" "$b.m"; do [[ -e "$toolbox/$f" ]] || fail "toolbox/$f missing"; done
done
for f in Contents.m zevk.m; do [[ -e "$toolbox/$f" ]] || fail "toolbox/$f missing"; done

# From its own folder, with the deliverables of the prefix by default.
out=$(cd / && "$prefix/bin/zevk" sizes ZEVK_IC 0.01 '[3 5]' 7 3 --json) || fail "installed zevk exits $?"
[[ "$out" == '{"sizes":[0,0,2,3,0,0,1,4'* ]] || fail "installed zevk sizes: $out"
"$prefix/bin/zevk" sizes ZEVK_NoSuchBlock >/dev/null 2>err.txt
grep -qF "$toolbox" err.txt || fail "installed zevk does not look in its toolbox: $(cat err.txt)"
"$prefix/bin/zevk" --version >/dev/null 2>&1 || "$prefix/bin/zevk" blocks >/dev/null || fail "installed zevk does not run"

if [[ -n "$octave" ]]; then
  log=$(cd / && timeout 300 "$octave" --no-gui --norc --no-history --no-window-system --eval "
    run('$prefix/share/zevk/zevk_setup.m');
    x = ZEVK_IC([],[],[],0,0.01,[3 5],7,3);
    printf('sizes %d %d %d %d\n', x(3), x(4), x(7), x(8));
    printf('from %s\n', which('ZEVK_IC'));
    help ZEVK_IC
    help zevk" 2>&1)
  grep -q "^sizes 2 3 1 4$" <<<"$log" || fail "Octave sizes query: $log"
  grep -q "^from $toolbox/ZEVK_IC.mex$" <<<"$log" || fail "Octave called another ZEVK_IC: $log"
  grep -q "ZEVK_IC  Input capture unit" <<<"$log" || fail "help ZEVK_IC: $log"
  grep -q "ZEVK_TIMER_PIL_Profiling" <<<"$log" || fail "help zevk lists no blocks: $log"
fi
if ((failures)); then exit 1; fi
echo "install layout checked in $prefix"
