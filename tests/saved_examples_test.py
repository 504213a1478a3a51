#!/usr/bin/env python3
"""The motor-control example in the forms the platform saves: the files in
examples/saved are what scripts/saved_examples.py writes, and each form
compiles to the same instances, settled ports and diagnostics as
examples/motor_control.json. Instances are matched by the last part of
their block path; a saved model's endpoints count ports from 1.

Usage: saved_examples_test.py ZEVK BLOCKS SOURCE-DIR SCRATCH-DIR
"""

import filecmp
import json
import os
import subprocess
import sys

def compile_json(zevk, blocks, args):
    r = subprocess.run([zevk, "--blocks", blocks, "compile", "--json"] + args, capture_output=True, text=True)
    return r.returncode, r.stdout, r.stderr


def base(name):
    """The last part of a block path, '//' being a '/' inside a name."""
    return name.replace("//", "\0").split("/")[-1].replace("\0", "/")


def endpoint(text, first_port):
    name, _, port = text.rpartition(":")
    return "%s:%d" % (base(name), int(port) - first_port)


def normalised(compiled):
    first = compiled.get("portBase", 0)
    blocks = {}
    for b in compiled["blocks"]:
        ports = []
        for side in ("inputs", "outputs"):
            for p in b[side]:
                ports.append({
                    "side": side, "port": p["port"], "type": p["type"], "width": p["width"], "dims": p["dims"],
                    "typeSettled": p["typeSettled"], "sizeSettled": p["sizeSettled"], "sampleTime": p["sampleTime"],
                    "from": endpoint(p["from"], first) if p.get("from") else None,
                    "to": sorted(endpoint(t, first) for t in p.get("to", [])),
                })
        rate = dict(b["sampleTime"] or {})
        if "inheritedFrom" in rate:
            rate["inheritedFrom"] = base(rate["inheritedFrom"])
        blocks[base(b["name"])] = {
            "block": b.get("block", b.get("type")), "values": b.get("values"), "compiled": b["compiled"], "sampleTime": rate,
            "task": base(b["task"]) if "task" in b else None, "ports": ports,
        }
    diagnostics = sorted((d["severity"], base(d.get("instance", "")), d.get("id", "")) for d in compiled["diagnostics"])
    return {"blocks": blocks, "diagnostics": diagnostics, "errors": compiled["errors"],
            "warnings": compiled["warnings"], "fixedStep": compiled.get("fixedStep")}


def main():
    zevk, blocks, source, scratch = sys.argv[1:5]
    examples = os.path.join(source, "examples")
    saved = os.path.join(examples, "saved")

    # The committed files are the script's.
    written = os.path.join(scratch, "saved")
    subprocess.run([sys.executable, os.path.join(source, "scripts", "saved_examples.py"), written], check=True)
    stale = []
    for folder, _, files in os.walk(written):
        for f in files:
            mine = os.path.join(folder, f)
            theirs = os.path.join(saved, os.path.relpath(mine, written))
            if not os.path.exists(theirs) or not filecmp.cmp(mine, theirs, shallow=False):
                stale.append(os.path.relpath(theirs, source))
    if stale:
        print("not what scripts/saved_examples.py writes (run it again): " + ", ".join(stale))
        return 1

    status, out, err = compile_json(zevk, blocks, [os.path.join(examples, "motor_control.json")])
    if status != 0:
        print("the JSON model does not compile clean:", err)
        return 1
    expected = normalised(json.loads(out))
    forms = [
        ("slx", os.path.join(saved, "motor_control.slx"), os.path.join(saved, "zevk_motor_lib.slx")),
        ("mdl", os.path.join(saved, "motor_control.mdl"), os.path.join(saved, "zevk_motor_lib.mdl")),
        ("mdl-package", os.path.join(saved, "package", "motor_control.mdl"),
         os.path.join(saved, "package", "zevk_motor_lib.mdl")),
    ]
    failed = False
    for form, model, library in forms:
        status, out, err = compile_json(zevk, blocks, ["--library", library, "--vars",
                                                       os.path.join(saved, "motor_vars.m"), model])
        if status == 2:
            print("%s: %s" % (model, err))
            failed = True
            continue
        compiled = json.loads(out)
        got = normalised(compiled)
        if status != 0 or compiled.get("form") != form or got != expected:
            failed = True
            print("%s: exit %d, form %s" % (model, status, compiled.get("form")))
            for key in ("errors", "warnings", "fixedStep", "diagnostics"):
                if got[key] != expected[key]:
                    print("  %s: %s, expected %s" % (key, got[key], expected[key]))
            for name in sorted(set(got["blocks"]) | set(expected["blocks"])):
                if got["blocks"].get(name) != expected["blocks"].get(name):
                    print("  %s: %s\n    expected %s" % (name, got["blocks"].get(name), expected["blocks"].get(name)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
