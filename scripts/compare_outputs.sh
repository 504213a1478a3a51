#!/bin/bash
# Runs two builds of zevk over the same inputs and compares every output
# byte for byte, with the exit status: the example models, generated models
# and seeded mutations of them in every output form of `zevk compile`, and
# `zevk blocks`, `describe` (with each block's example parameters and with
# a wrong count), `sizes` and `run` with their JSON forms, and the help
# files written beside the deliverables.
#
#   scripts/compare_outputs.sh OLD_BUILD NEW_BUILD [MUTATIONS]
#
# A build folder holds tools/zevk/zevk, bench/bench_model and mex/. The
# diagnostic ids and SARIF rules that the new build adds are taken out of
# both sides before comparing (set ZEVK_COMPARE_STRICT=1 to keep them).
set -u
old=$(cd "$1" && pwd)
new=$(cd "$2" && pwd)
mutations=${3:-40}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
inputs=$work/inputs
mkdir -p "$inputs" "$work/old" "$work/new"

cp "$root"/examples/*.json "$inputs/"
"$new/bench/bench_model" mix 50 >"$inputs/gen_mix50.json"
"$new/bench/bench_model" mix 2000 >"$inputs/gen_mix2000.json"
"$new/bench/bench_model" wide 40 >"$inputs/gen_wide40.json"
# Seeded mutations: bytes dropped, doubled or replaced, and values swapped
# for others the model format knows, so that readers and checks both fail.
python3 - "$inputs" "$mutations" <<'EOF'
import os, random, sys
folder, count = sys.argv[1], int(sys.argv[2])
sources = sorted(f for f in os.listdir(folder) if f.endswith('.json') and f != 'gen_mix2000.json')
words = [b'"error"', b'"warn"', b'"none"', b'1e-3', b'-1', b'[]', b'{}', b'"ZEVK_IC"', b'"ZEVK_ADC:0"', b'null',
         b'"algebraicLoop"', b'"unconnectedOutpt"', b'"Ts"', b'0', b'"x:9"', b'true', b'"int32(7)"', b'"[1 2;3]"']
rng = random.Random(26)
for n in range(count):
    name = sources[n % len(sources)]
    text = bytearray(open(os.path.join(folder, name), 'rb').read())
    for _ in range(rng.randint(1, 3)):
        at = rng.randrange(len(text))
        kind = rng.randrange(4)
        if kind == 0:
            del text[at]
        elif kind == 1:
            text[at:at] = text[at:at + 1]
        elif kind == 2:
            text[at] = rng.choice(b'{}[]:,"0123456789abcxyz \n\\')
        else:
            # A JSON value (a quoted text or a number) replaced by another.
            quote = text.find(b'"', at)
            if quote < 0:
                continue
            end = text.find(b'"', quote + 1)
            if end < 0:
                continue
            text[quote:end + 1] = rng.choice(words)
    open(os.path.join(folder, 'mut%03d_%s' % (n, name)), 'wb').write(bytes(text))
EOF

# Each case: its name, then the command line after `zevk`. Pictures are
# written into the side's folder and compared as files.
run() {
    local side=$1 name=$2
    shift 2
    local build=$old
    [ "$side" = new ] && build=$new
    local out=$work/$side/$name
    (cd "$work/$side" && "$build/tools/zevk/zevk" --blocks "$build/mex" "$@" >"$out.out" 2>"$out.err"
     echo $? >"$out.status")
}
cases=$work/cases
: >"$cases"
for f in "$inputs"/*.json; do
    b=$(basename "$f" .json)
    echo "$b.text compile $f" >>"$cases"
    echo "$b.json compile --json $f" >>"$cases"
    echo "$b.sarif compile --format sarif $f" >>"$cases"
    echo "$b.werror compile --warnings-as-errors $f" >>"$cases"
    case $b in
        gen_mix2000) ;;
        *) echo "$b.pictures compile $f --html $b.html --svg $b.svg" >>"$cases" ;;
    esac
done
echo "blocks blocks" >>"$cases"
echo "blocks.json blocks --json" >>"$cases"
for s in "$root"/tests/scripts/*.json; do
    b=$(basename "$s" .json)
    echo "run.$b run $s" >>"$cases"
    echo "run.$b.json run --json $s" >>"$cases"
done
"$new/tools/zevk/zevk" --blocks "$new/mex" blocks --json |
    python3 -c '
import json, sys
for d in json.load(sys.stdin)["deliverables"]:
    cmd = d["exampleCommand"].split(" ", 1)[1]
    name = d["name"] + (".32" if d["build"] != "64-bit" else "")
    print("describe.%s %s" % (name, cmd))
    print("describe.%s.json describe --json %s" % (name, cmd.split(" ", 1)[1]))
    print("sizes.%s sizes %s" % (name, cmd.split(" ", 1)[1]))
    print("describe.%s.bare describe %s" % (name, d["name"]))
    print("describe.%s.short describe %s 1" % (name, d["name"]))
    print("sizes.%s.short sizes %s 1" % (name, d["name"]))
' >>"$cases"

total=0
while read -r name args; do
    eval "set -- $args"
    run old "$name" "$@"
    run new "$name" "$@"
    total=$((total + 1))
done <"$cases"

# Paths of the build folders are the same word on both sides, and so are
# the folders each side ran in (the SARIF log names its base folder).
sed -i "s#$old#BUILD#g; s#$work/old/#WORK/#g" "$work"/old/*
sed -i "s#$new#BUILD#g; s#$work/new/#WORK/#g" "$work"/new/*

# The additions of the new build: the id of each JSON diagnostic and the
# SARIF ruleId and rules.
normalize() {
    [ "${ZEVK_COMPARE_STRICT:-0}" = 1 ] && return
    python3 - "$@" <<'EOF'
import json, sys
for path in sys.argv[1:]:
    try:
        doc = json.load(open(path))
    except ValueError:
        continue
    if not isinstance(doc, dict):
        continue
    for d in doc.get('diagnostics', []):
        d.pop('id', None)
    for r in doc.get('runs', []):
        r.get('tool', {}).get('driver', {}).pop('rules', None)
        for res in r.get('results', []):
            res.pop('ruleId', None)
            res.pop('ruleIndex', None)
    open(path, 'w').write(json.dumps(doc, indent=2, sort_keys=True))
EOF
}
normalize "$work"/old/*.json.out "$work"/old/*.sarif.out "$work"/new/*.json.out "$work"/new/*.sarif.out
differ=0
for f in "$work"/old/*; do
    b=$(basename "$f")
    if ! cmp -s "$f" "$work/new/$b"; then
        differ=$((differ + 1))
        echo "DIFFERS: $b"
        diff "$f" "$work/new/$b" | head -${ZEVK_COMPARE_LINES:-6}
    fi
done
for f in "$work"/new/*; do
    [ -e "$work/old/$(basename "$f")" ] || { differ=$((differ + 1)); echo "ONLY NEW: $(basename "$f")"; }
done
for f in "$old"/mex/*.m; do
    cmp -s "$f" "$new/mex/$(basename "$f")" || { differ=$((differ + 1)); echo "DIFFERS: help file $(basename "$f")"; }
done
files=$(ls "$work/old" | wc -l)
echo "compared $total runs ($files files, $(ls "$inputs" | wc -l) models), $differ differ"
[ "$differ" = 0 ]
