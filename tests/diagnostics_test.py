"""zevk compile as editors and CI read it: the report on standard output,
compiler-style diagnostics on standard error, JSON for every outcome and a
SARIF log that validates against the SARIF 2.1.0 schema.

    python3 diagnostics_test.py ZEVK BLOCKS SOURCE-DIR SCHEMA
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

import jsonschema

ZEVK, BLOCKS, SOURCE, SCHEMA = sys.argv[1:5]


def read(path):
    with open(os.path.join(SOURCE, path)) as f:
        return f.read()


def zevk(*args, stdin=None):
    return subprocess.run([ZEVK, "--blocks", BLOCKS, *args], cwd=SOURCE, input=stdin,
                          capture_output=True, text=True)


class Diagnostics(unittest.TestCase):
    def test_report_on_stdout_diagnostics_on_stderr(self):
        r = zevk("compile", "examples/mistakes.json")
        self.assertEqual(r.returncode, 1)
        self.assertIn("mistakes: ", r.stdout)
        self.assertNotIn("error:", r.stdout)
        lines = r.stderr.splitlines()
        form = re.compile(r"^examples/mistakes\.json:(\d+):(\d+): (error|warning|note): mistakes/\w+ \(ZEVK_\w+\): "
                          r".+ \[([a-zA-Z]+)\]$")
        ids = json.loads(zevk("compile", "--json", "examples/mistakes.json").stdout)["diagnostics"]
        self.assertEqual(len(lines), len(ids))
        # One bracket a line, the diagnostic's id, as the JSON gives it.
        for line, d in zip(lines, ids):
            self.assertRegex(line, form)
            self.assertEqual(form.match(line).group(4), d["id"])
        pwm = [l for l in lines if " mistakes/pwm (ZEVK_TCC_PWM): " in l]
        self.assertEqual(len(pwm), 1, r.stderr)
        # The line and column are those of the pwm instance in the file.
        text = read("examples/mistakes.json").splitlines()
        line, column = map(int, form.match(pwm[0]).groups()[:2])
        self.assertEqual(text[line - 1][column - 1], "{")
        self.assertIn('"pwm"', text[line])
        # After the block's own text: what was offered by which line, and what
        # the block accepts when asked.
        def line_of(needle):
            return next(i + 1 for i, t in enumerate(text) if needle in t)
        self.assertIn("Invalid input or output port data type (when input 0 was offered int32 by the line from "
                      f"qdec:0 on line {line_of('pwm:0')}; it accepts uint8, uint16 or uint32) [blockError]", pwm[0])
        self.assertIn("ZEVK blockset: Error setting input port dimension (when input 0 was offered 3 by the line "
                      f"from vectors:0 on line {line_of('display:0')}; it accepts an N-by-4 matrix) [blockError]",
                      r.stderr)
        self.assertNotIn("flag ", r.stderr)

    def test_json_for_every_outcome(self):
        with tempfile.TemporaryDirectory() as tmp:
            bad = os.path.join(tmp, "bad.json")
            with open(bad, "w") as f:
                f.write('{"name": "m",\n "blocks": 7}')
            for args, status, outcome in [
                (["examples/motor_control.json"], 0, "clean"),
                (["examples/mistakes.json"], 1, "errors"),
                ([bad], 2, "unreadable"),
                ([os.path.join(tmp, "missing.json")], 2, "unreadable"),
                ([tmp], 2, "unreadable"),
            ]:
                with self.subTest(args=args):
                    r = zevk("compile", "--json", *args)
                    self.assertEqual(r.returncode, status, r.stderr)
                    doc = json.loads(r.stdout)
                    self.assertEqual(doc["status"], outcome)
                    self.assertEqual(doc["errors"] > 0, status > 0)
                    for d in doc["diagnostics"]:
                        self.assertIn(d["severity"], ("error", "warning", "note"))
            r = zevk("compile", "--json", bad)
            self.assertEqual(json.loads(r.stdout)["diagnostics"][0]["line"], 2)

    def test_sarif_validates(self):
        with open(SCHEMA) as f:
            schema = json.load(f)
        with tempfile.TemporaryDirectory() as tmp:
            bad = os.path.join(tmp, "bad.json")
            with open(bad, "w") as f:
                f.write("{")
            model = read("examples/motor_control.json")
            for args, stdin, status in [
                (["examples/mistakes.json"], None, 1),
                (["examples/motor_control.json"], None, 0),
                (["-"], model, 0),
                ([bad], None, 2),
            ]:
                with self.subTest(args=args):
                    r = zevk("compile", "--format", "sarif", *args, stdin=stdin)
                    self.assertEqual(r.returncode, status, r.stderr)
                    log = json.loads(r.stdout)
                    jsonschema.validate(log, schema)
                    self.assertEqual(log["version"], "2.1.0")
                    self.assertEqual(len(log["runs"][0]["results"]) > 0, status > 0)
            # Each result sits where the same diagnostic of --json does.
            twice = os.path.join(tmp, "twice.json")
            with open(twice, "w") as f:
                f.write('{"name": "m", "blocks": [],\n  "lines": [], "lines": []}')
            for model in ("examples/mistakes.json", bad, twice):
                with self.subTest(model=model):
                    results = json.loads(zevk("compile", "--format", "sarif", model).stdout)["runs"][0]["results"]
                    diagnostics = json.loads(zevk("compile", "--json", model).stdout)["diagnostics"]
                    self.assertEqual(len(results), len(diagnostics))
                    for r, d in zip(results, diagnostics):
                        region = r["locations"][0]["physicalLocation"].get("region", {})
                        self.assertEqual((region.get("startLine"), region.get("startColumn")),
                                         (d["line"], d["column"]), d)
                    self.assertTrue(any(d["line"] != d["column"] for d in diagnostics))
        results = json.loads(zevk("compile", "--format", "sarif", "examples/mistakes.json").stdout)["runs"][0]["results"]
        pwm = [r for r in results if r["locations"][0].get("logicalLocations", [{}])[0].get("fullyQualifiedName") == "mistakes/pwm"]
        self.assertEqual(len(pwm), 1)
        self.assertEqual(pwm[0]["level"], "error")
        self.assertEqual(pwm[0]["locations"][0]["physicalLocation"]["artifactLocation"]["uri"], "examples/mistakes.json")
        self.assertGreater(pwm[0]["locations"][0]["physicalLocation"]["region"]["startLine"], 1)

    def test_columns_count_code_points_and_sarif_says_so(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "m.json")
            # A long line too, whose multi-byte characters run over many
            # thousand bytes before the column.
            for lead, description in (("", "\u00e9t\u00e9 \u2014 \U0001d11e"),
                                      ('"$schema": "' + "\u00e9" * 5000 + '",\n', "\u00e9\u2014" * 3000)):
                text = '{' + lead + '"name": "m", "description": "' + description + '", "blocks": 7}'
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
                line = text.count("\n") + 1
                column = text.index("7") - text.rfind("\n")  # in code points
                r = zevk("compile", path)
                self.assertIn(f"m.json:{line}:{column}: error: /blocks:", r.stderr)
                self.assertTrue(r.stderr.endswith(" [blocksNotArray]\n"), r.stderr)
            log = json.loads(zevk("compile", "--format", "sarif", path).stdout)
            run = log["runs"][0]
            self.assertEqual(run["columnKind"], "unicodeCodePoints")
            self.assertEqual(run["results"][0]["locations"][0]["physicalLocation"]["region"]["startColumn"], column)
            # The model's name is resolved against the folder zevk ran in.
            location = run["results"][0]["locations"][0]["physicalLocation"]["artifactLocation"]
            self.assertEqual(location["uriBaseId"], "SRCROOT")
            self.assertEqual(run["originalUriBaseIds"]["SRCROOT"]["uri"], "file://" + SOURCE.rstrip("/") + "/")
            with open(SCHEMA) as f:
                jsonschema.validate(log, json.load(f))

    def test_every_result_names_its_rule_once(self):
        with tempfile.TemporaryDirectory() as tmp:
            bad = os.path.join(tmp, "bad.json")
            with open(bad, "w") as f:
                f.write('{"name": "m", "blocks": [{"name": "a"}], "lines": 3}')
            for model in ["examples/mistakes.json", "examples/mistakes_checks.json", bad]:
                with self.subTest(model=model):
                    log = json.loads(zevk("compile", "--format", "sarif", model).stdout)
                    run = log["runs"][0]
                    rules = [r["id"] for r in run["tool"]["driver"]["rules"]]
                    self.assertEqual(len(rules), len(set(rules)))
                    self.assertTrue(run["results"])
                    for r in run["results"]:
                        self.assertEqual(rules.count(r["ruleId"]), 1, r["ruleId"])
                        self.assertEqual(rules[r["ruleIndex"]], r["ruleId"])
                    doc = json.loads(zevk("compile", "--json", model).stdout)
                    self.assertEqual([d["id"] for d in doc["diagnostics"]], [r["ruleId"] for r in run["results"]])

    def test_counts_agree_in_the_text_and_the_html(self):
        with tempfile.TemporaryDirectory() as tmp:
            for blocks, lines, size in [(1, 0, "1 instance, 0 lines"), (2, 1, "2 instances, 1 line")]:
                with self.subTest(size=size):
                    path = os.path.join(tmp, "m.json")
                    model = {"name": "m", "blocks": [
                        {"name": "pin", "block": "ZEVK_Digital_Input", "params": ["0.01", "[]", "8", "0"]},
                        {"name": "led", "block": "ZEVK_Digital_Output_Write", "params": ["0.01", "8", "[]", "0"]}
                    ][:blocks],
                        "lines": [{"from": "pin:0", "to": "led:0"}][:lines]}
                    with open(path, "w") as f:
                        json.dump(model, f)
                    html = os.path.join(tmp, "m.html")
                    r = zevk("compile", "--html", html, path)
                    self.assertIn(f"Model m ({path}): {size}\n", r.stdout)
                    if r.returncode == 2 and "not available" in r.stderr:
                        continue  # a build without Graphviz writes no page
                    with open(html) as f:
                        page = f.read()
                    self.assertIn(f": {size}. <span", page)

    def test_model_sets_severities_by_id(self):
        model = json.loads(read("examples/motor_control.json"))
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "m.json")

            def compile_with(diagnostics):
                model["diagnostics"] = diagnostics
                # An output left unconnected: a warning unless the model says otherwise.
                model["lines"] = model["lines"][1:]
                with open(path, "w") as f:
                    json.dump(model, f)
                model["lines"] = json.loads(read("examples/motor_control.json"))["lines"]
                return zevk("compile", "--json", path)

            r = compile_with({})
            warned = [d for d in json.loads(r.stdout)["diagnostics"] if d["id"] == "unconnectedOutput"]
            self.assertTrue(warned, r.stdout)
            self.assertTrue(all(d["severity"] == "warning" for d in warned))
            r = compile_with({"unconnectedOutput": "error"})
            self.assertEqual(r.returncode, 1, r.stdout)
            self.assertIn("unconnectedOutput", [d["id"] for d in json.loads(r.stdout)["diagnostics"] if d["severity"] == "error"])
            for key, needle in [("paramCount", 'the severity of \\"paramCount\\" cannot be set: it is always error'),
                                ("unconectedOutput", 'did you mean \\"unconnectedOutput\\"?'),
                                ("rateNotKnwn", 'did you mean \\"rateNotKnown\\"?')]:
                with self.subTest(key=key):
                    r = compile_with({key: "none"})
                    self.assertEqual(r.returncode, 2, r.stdout)
                    doc = json.loads(r.stdout)
                    self.assertEqual(doc["diagnostics"][0]["pointer"], "/diagnostics/" + key)
                    self.assertIn(needle, json.dumps(doc["diagnostics"][0]["message"]))

    def test_outputs_alike_run_to_run(self):
        # Instance names are hashed with a seed drawn each run; nothing written may depend on it.
        for args in (["examples/mistakes.json"], ["--json", "examples/mistakes_checks.json"],
                     ["--format", "sarif", "examples/mistakes.json"]):
            with self.subTest(args=args):
                first, second = zevk("compile", *args), zevk("compile", *args)
                self.assertEqual((first.stdout, first.stderr), (second.stdout, second.stderr))

    def test_hostile_text(self):
        """Bytes that are not UTF-8 still give both documents; positions after a
        byte order mark are those of the same file without it; user text shows
        control characters escaped on a terminal and is isolated in HTML."""
        with open(SCHEMA) as f:
            schema = json.load(f)
        model = read("examples/mistakes.json").encode()
        with tempfile.TemporaryDirectory() as tmp:
            tmpb = os.fsencode(tmp)
            files = {
                "name": (os.path.join(tmpb, b"mistakes\xff.json"), model),
                "content": (os.path.join(tmpb, b"content.json"), b'{"name": "m\xfe", "blocks": []}'),
                "json suite": (os.path.join(tmpb, b"suite.json"), b'["\xed\xa0\x80"]'),
            }
            for what, (path, text) in files.items():
                with open(path, "wb") as f:
                    f.write(text)
                with self.subTest(what=what):
                    r = subprocess.run([ZEVK, "--blocks", BLOCKS, "compile", "--json", path], capture_output=True)
                    self.assertIn(r.returncode, (1, 2), r.stderr)
                    doc = json.loads(r.stdout)
                    self.assertGreater(doc["errors"], 0)
                    self.assertIn("\\x", doc["file"] + json.dumps(doc["diagnostics"], ensure_ascii=False))
                    r = subprocess.run([ZEVK, "--blocks", BLOCKS, "compile", "--format", "sarif", path],
                                       capture_output=True)
                    jsonschema.validate(json.loads(r.stdout), schema)
                    r = subprocess.run([ZEVK, "--blocks", BLOCKS, "compile", path], capture_output=True)
                    self.assertIn(b"\\x", r.stderr)

            plain, marked = os.path.join(tmp, "plain.json"), os.path.join(tmp, "marked.json")
            with open(plain, "wb") as f:
                f.write(model)
            with open(marked, "wb") as f:
                f.write(b"\xef\xbb\xbf" + model)
            places = [[(d["line"], d["column"]) for d in json.loads(zevk("compile", "--json", m).stdout)["diagnostics"]]
                      for m in (plain, marked)]
            self.assertEqual(places[0], places[1])
            self.assertGreater(len(places[0]), 3)
            # A reader error on the first line, after the mark.
            with open(marked, "wb") as f:
                f.write(b'\xef\xbb\xbf{"name": "m", "blocks": 7}')
            d = json.loads(zevk("compile", "--json", marked).stdout)["diagnostics"][0]
            self.assertEqual((d["line"], d["column"]), (1, 25))

            odd = os.path.join(tmp, "odd.json")
            with open(odd, "w") as f:
                json.dump({"name": "m", "blocks": [
                    {"name": "a\u202eb", "block": "ZEVK_Master", "params": ["'\x1b]0;title\x07\x1b[2J\u009b'"]},
                    {"name": "r", "block": "ZEVK_Reset", "params": ["1"]}],
                    "lines": [{"from": "a\u202eb:0", "to": "r:0"}]}, f)
            page = os.path.join(tmp, "odd.html")
            r = subprocess.run([ZEVK, "--blocks", BLOCKS, "compile", odd, "--html", page], capture_output=True)
            self.assertEqual(r.returncode, 1, r.stderr)
            shown = r.stdout + r.stderr
            for raw in (b"\x1b", b"\x07", "\u009b".encode(), "\u202e".encode()):
                self.assertNotIn(raw, shown)
            self.assertIn(b"'\\x1B]0;title\\x07\\x1B[2J\\u009B'", r.stdout)
            self.assertIn(b"m/a\\u202Eb (ZEVK_Master)", r.stderr)
            with open(page, encoding="utf-8") as f:
                html = f.read()
            # Below the diagram, every place the name shows is isolated.
            below = html[html.index("</svg>"):]
            self.assertIn("<bdi>m/a\u202eb</bdi>", below)
            self.assertEqual(below.count("a\u202eb"), len(re.findall("<bdi>[^<]*a\u202eb[^<]*</bdi>", below)))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
