#!/bin/bash
# The GNU Octave package in a clean Octave user folder: pkg install without
# root, pkg load, a sizes query and a block's help. The machine's own package
# list is never read or written: prefix and list live in a temporary folder.
set -u
package="$1"
octave="$2"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
log=$(cd "$home" && HOME="$home" timeout 300 "$octave" --no-gui --norc --no-history --no-window-system --eval "
  pkg prefix '$home/packages' '$home/packages';
  pkg local_list '$home/octave_packages';
  pkg global_list '$home/octave_packages_global';
  pkg install -local '$package';
  pkg load zevk
  x = ZEVK_IC([],[],[],0,0.01,[3 5],7,3);
  printf('sizes %d %d %d %d\n', x(3), x(4), x(7), x(8));
  printf('from %s\n', which('ZEVK_IC'));
  help ZEVK_IC
  help zevk
  pkg describe -verbose zevk" 2>&1)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
grep -q "^sizes 2 3 1 4$" <<<"$log" || fail "sizes query after pkg load"
grep -q "^from $home/packages/zevk-[0-9.]*/ZEVK_IC.mex$" <<<"$log" || fail "ZEVK_IC not from the package"
grep -q "ZEVK_IC  Input capture unit" <<<"$log" || fail "help ZEVK_IC"
grep -q "ZEVK_TIMER_PIL_Profiling" <<<"$log" || fail "help zevk lists no blocks"
grep -q "^Package name:" <<<"$log" || fail "pkg describe zevk"
grep -q "ZEVK_ADC" <<<"$(sed -n '/Package name:/,$p' <<<"$log")" || fail "pkg describe lists no blocks from the INDEX"
if ((failures)); then echo "$log"; exit 1; fi
echo "package installed, loaded and answered in $home"
