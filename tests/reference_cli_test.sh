#!/bin/bash
# The block reference through the zevk tool: describe without parameters,
# its example pasted back, a wrong parameter count, the list of deliverables.
set -u
zevk="$1"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

out=$("$zevk" describe ZEVK_TCC_PWM) || fail "describe without parameters exits $?"
count=$(grep -cE '^  [0-9]+  [a-z_]+$' <<<"$out")
[[ "$count" == 7 ]] || fail "TCC_PWM lists $count parameters, not 7"
example=$(tail -1 <<<"$out")
[[ "$example" == "zevk describe ZEVK_TCC_PWM "* ]] || fail "last line is not an example: $example"
eval "set -- ${example#zevk describe }"
pasted=$("$zevk" describe "$@") || fail "pasted example exits $?"
grep -q "error status" <<<"$pasted" && fail "pasted example has an error status: $pasted"
grep -q "^  1 input_types *= \[-7\]$" <<<"$pasted" || fail "value not beside its name: $pasted"

"$zevk" describe ZEVK_ADC 0.01 >/dev/null 2>err.txt && fail "ADC with one parameter exits 0"
grep -q "missing: input_types, output_types, options, output_widths" err.txt ||
  fail "missing parameters not named: $(cat err.txt)"
"$zevk" describe ZEVK_Master 1 2 3 >/dev/null || fail "a configuration-only block refuses parameters"

# Every listed block, and the 32-bit decoder once more.
mapfile -t blocks < "$(dirname "$0")/../blocks/blocks.txt"
want=$((${#blocks[@]} + 1))
n=$("$zevk" blocks --json | python3 -c "
import json, sys
d = json.load(sys.stdin)['deliverables']
print(len(d), sum(x['build'] == '32-bit' for x in d), all('parameters' in x for x in d))")
[[ "$n" == "$want 1 True" ]] || fail "blocks --json: $n"
[[ $("$zevk" blocks | wc -l) == "$want" ]] || fail "blocks lists $("$zevk" blocks | wc -l) lines"
# The 32-bit row is not a name to describe: it says it is the block above.
grep -q "^ZEVK_QDEC_QORx (32-bit) .* The same block, built for the 32-bit host\.$" <<<"$("$zevk" blocks)" ||
  fail "the 32-bit row is not marked as the same block: $("$zevk" blocks | grep 32-bit)"

if ((failures)); then exit 1; fi
echo "reference through zevk checked"
