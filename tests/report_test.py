#!/usr/bin/env python3
"""The HTML report of `zevk compile` as a browser shows it.

Usage: report_test.py ZEVK BLOCK_DIR CHROMIUM WORK_DIR MODEL.json...

For each model: the report and the compiled JSON come from one run of the
tool; the page refers to nothing outside itself; headless Chromium opens it
with no console message; the rendered page has one box per instance, one
legend entry per distinct periodic rate plus one per other kind, a red frame
on exactly the instances with an error and an amber one on those with only
warnings. A model of its own checks that user text reaches the page as text.
"""
import html.parser
import json
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

ERROR_RED = "#d00000"
WARNING_AMBER = "#ffb000"

failures = []


def fail(model, message):
    failures.append(f"{model}: {message}")


class Dom(html.parser.HTMLParser):
    """The elements of a page, each with its attributes, text and parent."""

    def __init__(self, text):
        super().__init__(convert_charrefs=True)
        self.elements = []
        self.stack = []
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        e = {"tag": tag, "attrs": dict(attrs), "text": "", "children": [],
             "parent": self.stack[-1] if self.stack else None}
        if self.stack:
            self.stack[-1]["children"].append(e)
        self.elements.append(e)
        if tag not in ("meta", "br", "img", "link", "input", "path", "polygon", "ellipse", "polyline"):
            self.stack.append(e)

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)
        if self.stack and self.stack[-1]["tag"] == tag:
            self.stack.pop()

    def handle_endtag(self, tag):
        for i in range(len(self.stack) - 1, -1, -1):
            if self.stack[i]["tag"] == tag:
                del self.stack[i:]
                return

    def handle_data(self, data):
        for e in self.stack:
            e["text"] += data

    def find(self, tag, cls=None):
        return [e for e in self.elements if e["tag"] == tag and
                (cls is None or cls in e["attrs"].get("class", "").split())]


def compile_model(zevk, blocks, model, out_html, out_svg):
    run = subprocess.run([zevk, "--blocks", blocks, "compile", model, "--json", "--html", out_html, "--svg", out_svg],
                         capture_output=True, text=True)
    if run.returncode not in (0, 1):
        raise SystemExit(f"{model}: zevk exited {run.returncode}: {run.stderr}")
    return json.loads(run.stdout)


def check_self_contained(model, page):
    """Nothing the browser would fetch: links only within the page."""
    for m in re.finditer(r'\b(src|href|xlink:href|action|poster|data)\s*=\s*"([^"]*)"', page):
        if not m.group(2).startswith("#"):
            fail(model, f"the page refers outside itself: {m.group(0)}")
    for pattern in (r"url\s*\(", r"@import", r"<link\b", r"<iframe\b", r"<img\b", r"fetch\s*\(", r"XMLHttpRequest"):
        if re.search(pattern, page, re.I):
            fail(model, f"the page may load something: {pattern}")
    # Namespace names are addresses that are never fetched.
    for m in re.finditer(r"(\bxmlns(?::\w+)?=\")?(https?://[^\s\"'<>]*)", page):
        if not m.group(1):
            fail(model, f"an address in the page: {m.group(2)}")


SVG = "{http://www.w3.org/2000/svg}"


def check_svg_text(model, svg_file, compiled):
    """The diagram parses as XML and each instance's hover text starts with its
    name and block as written. Checked before a browser opens the page: user
    text that escaped its markup fails here at once, with the reason, instead
    of leaving the browser waiting on a script's dialog."""
    try:
        root = ElementTree.parse(svg_file).getroot()
    except ElementTree.ParseError as e:
        fail(model, f"the diagram is not well-formed XML: {e}")
        return False
    titles = {g.get("id"): "".join(g.find(SVG + "title").itertext()) for g in root.iter(SVG + "g")
              if "instance" in g.get("class", "").split() and g.find(SVG + "title") is not None}
    # Hover texts speak of instances, never of the diagram's own ids.
    for g in root.iter(SVG + "g"):
        title = g.find(SVG + "title")
        if title is not None and re.search(r"(^|->|\s)n\d+(:|$|\s|-)", "".join(title.itertext())):
            fail(model, f"{g.get('id')} shows an internal id on hover: {''.join(title.itertext())!r}")
            return False
    # A line whose ends settled on different types or sizes is marked, and
    # no other.
    outputs = {f"{b['name']}:{o['port'] + compiled.get('portBase', 0)}": o
               for b in compiled["blocks"] for o in b.get("outputs") or []}
    differ = set()
    for b in compiled["blocks"]:
        for p in b.get("inputs") or []:
            o = outputs.get(p.get("from"))
            if o and o["typeSettled"] and p["typeSettled"] and o["type"] != p["type"] or \
                    o and o["sizeSettled"] and p["sizeSettled"] and o["width"] != p["width"]:
                differ.add(f"{p['from']} -> {b['name']}:{p['port'] + compiled.get('portBase', 0)}")
    marked = {"".join(g.find(SVG + "title").itertext()).split(": ")[0] for g in root.iter(SVG + "g")
              if "conflict" in g.get("class", "").split()}
    if marked != differ:
        fail(model, f"lines marked as differing at their ends: {sorted(marked)}, not {sorted(differ)}")
    for i, b in enumerate(compiled["blocks"]):
        want = f"{b['name']} ({b.get('type', b.get('block'))})"
        if not titles.get(f"n{i}", "").startswith(want):
            fail(model, f"the hover text of n{i} is {titles.get(f'n{i}')!r}, not {want!r} and its details")
            return False
    return True


# The lines of examples/mistakes_checks.json that its checks find fault
# with: two algebraic loops (one an instance into itself) and a rate
# transition with nothing in between.
FAULTY_LINES = {"echo:0 -> echo:0", "pwm:0 -> limit:0", "limit:0 -> pwm:1", "fast_adc:0 -> slow_pwm:0"}


def check_faulty_lines(model, svg_file):
    root = ElementTree.parse(svg_file).getroot()
    marked = {"".join(g.find(SVG + "title").itertext()).split(": ")[0] for g in root.iter(SVG + "g")
              if "fault" in g.get("class", "").split()}
    if marked != FAULTY_LINES:
        fail(model, f"lines marked as found at fault: {sorted(marked)}, not {sorted(FAULTY_LINES)}")


def render(chromium, page_file, work, fragment=""):
    with tempfile.TemporaryDirectory(dir=work) as profile:
        run = subprocess.run(
            [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", "--no-first-run", "--disable-extensions",
             f"--user-data-dir={profile}", "--enable-logging=stderr", "--v=0",
             # Anything the page tried to fetch from the network would fail
             # and show as a console error.
             "--host-resolver-rules=MAP * ~NOTFOUND",
             "--dump-dom", "file://" + os.path.abspath(page_file) + fragment],
            capture_output=True, text=True, timeout=120)
    console = [l for l in run.stderr.splitlines() if "CONSOLE" in l or "Uncaught" in l]
    return run.returncode, run.stdout, console


def frame_stroke(node):
    """The stroke of the first shape Graphviz draws for a node: its frame."""
    for c in node["children"]:
        if c["tag"] in ("polygon", "path"):
            return c["attrs"].get("stroke", "").lower()
    return ""


def check_report(model, compiled, dom):
    name = os.path.basename(model)
    if dom.find("body") and dom.find("body")[0]["attrs"].get("data-ready") != "yes":
        fail(name, "the page's script did not run to its end")
    blocks = compiled["blocks"]
    nodes = [e for e in dom.find("g", "node") if "instance" in e["attrs"].get("class", "").split()]
    if len(nodes) != len(blocks):
        fail(name, f"{len(nodes)} boxes drawn for {len(blocks)} instances")
    by_id = {e["attrs"].get("id"): e for e in nodes}

    rates = {(b["sampleTime"]["period"], b["sampleTime"]["offset"]) for b in blocks
             if b["sampleTime"] and b["sampleTime"]["kind"] == "discrete"}
    kinds = {b["sampleTime"]["kind"] if b["sampleTime"] else None for b in blocks} - {"discrete"}
    kinds = {"inherited" if k is None else k for k in kinds}
    legend_rates = dom.find("li", "legend-rate")
    legend_kinds = dom.find("li", "legend-kind")
    if len(legend_rates) != len(rates):
        fail(name, f"{len(legend_rates)} legend entries for {len(rates)} distinct rates")
    if len(legend_kinds) != len(kinds):
        fail(name, f"{len(legend_kinds)} legend entries for the other kinds {sorted(map(str, kinds))}")
    periods = [float(e["attrs"].get("data-period", "nan")) for e in legend_rates]
    if periods != sorted(periods):
        fail(name, f"the legend's rates are not fastest first: {periods}")
    if bool(dom.find("li", "legend-call")) != any(b.get("runs") for b in blocks):
        fail(name, "the legend explains the dashed task lines only when the model has them")
    if bool(dom.find("li", "legend-task")) != any(b.get("task") for b in blocks):
        fail(name, "the legend explains the task frames only when the model has tasks")
    counted = sum(int(e["attrs"].get("data-count", "0")) for e in legend_rates + legend_kinds)
    if counted != len(blocks):
        fail(name, f"the legend counts {counted} instances of {len(blocks)}")

    tag = compiled["model"] + "/"
    worst = {}
    for d in compiled["diagnostics"]:
        if d["instance"].startswith(tag) and d["severity"] in ("error", "warning"):
            inst = d["instance"][len(tag):]
            worst[inst] = "error" if "error" in (d["severity"], worst.get(inst)) else "warning"
    for i, b in enumerate(blocks):
        node = by_id.get(f"n{i}")
        if node is None:
            fail(name, f"no box for {b['name']}")
            continue
        want = {"error": ERROR_RED, "warning": WARNING_AMBER}.get(worst.get(b["name"]))
        stroke = frame_stroke(node)
        if want and stroke != want:
            fail(name, f"{b['name']} has an {worst[b['name']]} but its frame is {stroke!r}")
        if not want and stroke in (ERROR_RED, WARNING_AMBER):
            fail(name, f"{b['name']} has no diagnostic but its frame is {stroke!r}")
    links = {e["attrs"].get("data-node") for e in dom.find("a") if e["parent"] and
             e["parent"]["tag"] == "li" and "diag" in e["parent"]["attrs"].get("class", "")}
    for inst in worst:
        i = next(k for k, b in enumerate(blocks) if b["name"] == inst)
        if f"n{i}" not in links:
            fail(name, f"no diagnostic links to {inst}")
    return worst


def check_highlight(chromium, page_file, work, compiled):
    """A diagnostic's link highlights its instance: open the page at it."""
    name = os.path.basename(page_file)
    tag = compiled["model"] + "/"
    errored = next(d["instance"][len(tag):] for d in compiled["diagnostics"] if d["severity"] == "error"
                   and d["instance"].startswith(tag))
    target = "n%d" % next(i for i, b in enumerate(compiled["blocks"]) if b["name"] == errored)
    status, dumped, console = render(chromium, page_file, work, "#" + target)
    lit = [e["attrs"].get("id") for e in Dom(dumped).find("g", "highlight")]
    if status != 0 or console or lit != [target]:
        fail(name, f"opened at #{target}, the highlighted instances are {lit} (console: {console})")


# Run in a copy of the page, after its own script: what the browser drew.
# Each text of a box must lie inside the box, as drawn with the fonts the
# page asks for; the diagram must not scroll on its own, inside the page.
MEASURE = """
<script>
(function () {
  var out = [];
  document.querySelectorAll('#diagram g.node, #diagram g.cluster').forEach(function (node) {
    var frame = node.querySelector('polygon, path, rect');
    if (!frame) return;
    var box = frame.getBBox();
    node.querySelectorAll('text').forEach(function (t) {
      var b = t.getBBox();
      if (b.x < box.x - 0.5 || b.x + b.width > box.x + box.width + 0.5)
        out.push(node.id + ' "' + t.textContent + '" spans ' + b.x.toFixed(1) + ' to ' +
                 (b.x + b.width).toFixed(1) + ', its box ' + box.x.toFixed(1) + ' to ' + (box.x + box.width).toFixed(1));
    });
  });
  var d = document.getElementById('diagram');
  var style = getComputedStyle(d);
  if (/(auto|scroll)/.test(style.overflow + style.overflowX + style.overflowY))
    out.push('the diagram scrolls inside the page (overflow ' + style.overflow + ')');
  document.body.setAttribute('data-measured', out.join('\\n') || 'fits');
})();
</script>
"""


def check_measured(chromium, page_file, work):
    name = os.path.basename(page_file)
    with open(page_file, encoding="utf-8") as f:
        page = f.read()
    copy = os.path.join(work, "measured-" + name)
    with open(copy, "w", encoding="utf-8") as f:
        f.write(page.replace("</body>", MEASURE + "</body>"))
    status, dumped, console = render(chromium, copy, work)
    body = Dom(dumped).find("body")
    measured = body[0]["attrs"].get("data-measured") if body else None
    if status != 0 or measured != "fits":
        fail(name, f"as drawn: {measured} (console: {console})")


# Names and parameters hold what HTML, SVG and Graphviz treat as markup.
ODD_NAME = '<b>&amp;"x\' \\N \ue000b'  # U+E000 stands for the backslash in what Graphviz reads
ODD_TASK = '<i>&amp; \\G'
ODD_MODEL = {
    "name": "odd <&> \"model\"",
    "blocks": [
        {"name": ODD_NAME, "block": "ZEVK_Master", "params": ["'<script>alert(1)</script>'"]},
        {"name": "in", "block": "ZEVK_Digital_Input", "params": ["1e-3", "[]", "[8]", "0"]},
        {"name": "out<text>", "block": "ZEVK_Digital_Output_Write", "params": ["-1", "[8]", "[]", "0"]},
        {"name": ODD_TASK, "block": "ZEVK_IdleTask", "params": ["0", "0", "0", "0"]},
        {"name": "led", "block": "ZEVK_Digital_Output_Write", "task": ODD_TASK, "params": ["-1", "[8]", "[]", "0"]},
    ],
    "lines": [{"from": "in:0", "to": "out<text>:0"}],
}


def check_odd_text(name, compiled, dom):
    if len(dom.find("script")) != 1:
        fail(name, f"{len(dom.find('script'))} scripts in the page; user text became markup")
    if dom.find("b") or dom.find("i"):
        fail(name, "a <b> or <i> element in the page; user text became markup")
    frames = dom.find("g", "cluster")
    shown = [[c["text"] for c in f["children"] if c["tag"] in ("title", "text")] for f in frames]
    if shown != [["the instances that run in task " + ODD_TASK, "task " + ODD_TASK]]:
        fail(name, f"the task's frame shows {shown}")
    node = next((e for e in dom.find("g", "node") if e["attrs"].get("id") == "n0"), None)
    if node is None:
        fail(name, "no box for the oddly named instance")
        return
    shown = [c["text"] for c in node["children"] if c["tag"] == "text"]
    if ODD_NAME not in shown:
        fail(name, f"the box shows {shown}, not the name {ODD_NAME!r}")
    titles = [c["text"] for c in node["children"] if c["tag"] == "title"]
    if not titles or not titles[0].startswith(ODD_NAME + " (ZEVK_Master)") or \
            "'<script>alert(1)</script>'" not in titles[0]:
        fail(name, f"the hover text is {titles!r}")
    h1 = dom.find("h1")
    if not h1 or h1[0]["text"] != ODD_MODEL["name"]:
        fail(name, "the heading does not show the model name as written")


def main():
    zevk, blocks, chromium, work = sys.argv[1:5]
    models = sys.argv[5:]
    os.makedirs(work, exist_ok=True)
    odd = os.path.join(work, "odd.json")
    with open(odd, "w") as f:
        json.dump(ODD_MODEL, f)
    for model in models + [odd]:
        name = os.path.basename(model)
        page_file = os.path.join(work, os.path.splitext(name)[0] + ".html")
        svg_file = os.path.join(work, os.path.splitext(name)[0] + ".svg")
        compiled = compile_model(zevk, blocks, model, page_file, svg_file)
        with open(page_file, encoding="utf-8") as f:
            check_self_contained(name, f.read())
        if not check_svg_text(name, svg_file, compiled):
            continue
        if name == "mistakes_checks.json":
            check_faulty_lines(name, svg_file)
        status, dumped, console = render(chromium, page_file, work)
        if status != 0 or not dumped.strip():
            fail(name, f"chromium exited {status} with no page")
            continue
        for line in console:
            fail(name, f"console: {line}")
        dom = Dom(dumped)
        worst = check_report(model, compiled, dom)
        check_measured(chromium, page_file, work)
        if name == "mistakes.json":
            if len(dom.find("li", "legend-conflict")) != 1:
                fail(name, "no legend entry for the lines whose ends differ")
            if list(worst.values()).count("error") < 3:
                fail(name, "the model with mistakes should show several errored instances")
            check_highlight(chromium, page_file, work, compiled)
        if model == odd:
            check_odd_text(name, compiled, dom)
        print(f"{name}: {len(compiled['blocks'])} boxes, {len(worst)} framed, {len(console)} console messages")
    for f in failures:
        print("FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
