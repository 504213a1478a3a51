#include "tools/zevk/report/picture.h"

#include <algorithm>
#include <fstream>
#include <iomanip>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "tools/zevk/report/format.h"
#include "tools/zevk/report/layout.h"

namespace zevk::cli {

using nlohmann::json;

namespace {

// Text and attribute values of XML and HTML, and of Graphviz's HTML-like
// labels. Control characters other than tab and newline are not allowed in
// XML at all; they show as U+FFFD.
std::string escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            case '\t':
            case '\n': out += c; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                    out += "\xEF\xBF\xBD";
                } else {
                    out += c;
                }
        }
    }
    return out;
}

// Graphviz reads \N, \G and the like in every label as its own
// placeholders, even after character references. In its input a backslash
// is written as a private-use mark and 'b', the mark itself as the mark and
// 'm'; unmark() puts them back in its output.
constexpr std::string_view kMark = "\xEE\x80\x80";  // U+E000

std::string graphvizText(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            out += std::string(kMark) + "b";
        } else if (text.substr(i, kMark.size()) == kMark) {
            out += std::string(kMark) + "m";
            i += kMark.size() - 1;
        } else {
            out += text[i];
        }
    }
    return escape(out);
}

std::string unmark(const std::string& svg) {
    std::string out;
    out.reserve(svg.size());
    for (size_t i = 0; i < svg.size(); ++i) {
        if (svg.compare(i, kMark.size(), kMark) == 0 && i + kMark.size() < svg.size()) {
            const char c = svg[i + kMark.size()];
            out += c == 'b' ? std::string("\\") : std::string(kMark);
            i += kMark.size();
        } else {
            out += svg[i];
        }
    }
    return out;
}

std::string number(double v) {
    std::ostringstream s;
    s << std::setprecision(10) << v;
    return s.str();
}

// A member of a JSON object, or null when it has none: the compiled result
// is read without assuming more of its shape than each picture needs.
const json& field(const json& j, const char* key) {
    static const json none;
    if (!j.is_object()) return none;
    const auto it = j.find(key);
    return it == j.end() ? none : *it;
}

std::string text(const json& v) { return v.is_string() ? v.get<std::string>() : std::string(); }

// A block of the blockset names its deliverable; one of the platform's its type.
std::string kindOf(const json& b) { return b.contains("type") ? text(field(b, "type")) : text(field(b, "block")); }

// Parameters as written: a dialog's in order, a platform block's by name.
std::vector<std::string> paramTexts(const json& b) {
    std::vector<std::string> t;
    if (b.contains("type")) {
        for (const auto& [name, value] : field(b, "parameters").items()) t.push_back(name + "=" + text(value));
    } else {
        for (const auto& p : field(b, "params")) t.push_back(text(p));
    }
    return t;
}

// ---- what each instance looks like --------------------------------------

// The kinds of rate the legend tells apart, in legend order after the
// periodic rates.
enum class Kind { Periodic, Continuous, Async, InTask, Constant, NoRate, Unsettled };

struct Rate {
    Kind kind = Kind::Unsettled;
    double period = 0, offset = 0;
    bool operator<(const Rate& o) const {
        if (kind != o.kind) return kind < o.kind;
        if (period != o.period) return period < o.period;  // fastest first
        return offset < o.offset;
    }
};

Rate rateOf(const json& block) {
    const json& st = field(block, "sampleTime");
    if (!st.is_object()) return {};
    const std::string kind = text(field(st, "kind"));
    if (kind == "discrete" && field(st, "period").is_number() && field(st, "offset").is_number()) {
        return {Kind::Periodic, field(st, "period").get<double>(), field(st, "offset").get<double>()};
    }
    if (kind == "continuous") return {Kind::Continuous};
    if (kind == "async") return {Kind::Async};
    if (kind == "triggered") return {Kind::InTask};
    if (kind == "constant") return {Kind::Constant};
    if (kind == "none") return {Kind::NoRate};
    return {};
}

// Light fills from a palette made to stay apart for colour-blind readers
// and to keep black text readable: the periodic rates take them in turn,
// then each other kind has one of its own.
constexpr const char* kRateColours[] = {"#77AADD", "#99DDFF", "#44BB99", "#BBCC33", "#AAAA00", "#EEDD88"};
constexpr const char* kContinuousColour = "#BBBBBB";
constexpr const char* kAsyncColour = "#EE8866";
constexpr const char* kInTaskColour = "#FFAABB";
constexpr const char* kConstantColour = "#DDDDDD";
constexpr const char* kNoRateColour = "#FFFFFF";
constexpr const char* kUnsettledColour = "#FFFFFF";  // with a dashed frame
constexpr const char* kErrorColour = "#D00000";
constexpr const char* kWarningColour = "#FFB000";
constexpr const char* kTaskLineColour = "#8844AA";

struct LegendEntry {
    Rate rate;
    std::string colour;
    std::string label;
    int count = 0;
};

enum class Severity { None, Warning, Error };

std::string kindLabel(const Rate& r) {
    switch (r.kind) {
        case Kind::Periodic:
            return "period " + number(r.period) + " s" + (r.offset != 0 ? ", offset " + number(r.offset) + " s" : "");
        case Kind::Continuous: return "continuous";
        case Kind::Async: return "asynchronous task";
        case Kind::InTask: return "runs in a task";
        case Kind::Constant: return "constant";
        case Kind::NoRate: return "no sample time";
        case Kind::Unsettled: return "rate never settled";
    }
    return "";
}

std::string kindColour(Kind k) {
    switch (k) {
        case Kind::Periodic: break;
        case Kind::Continuous: return kContinuousColour;
        case Kind::Async: return kAsyncColour;
        case Kind::InTask: return kInTaskColour;
        case Kind::Constant: return kConstantColour;
        case Kind::NoRate: return kNoRateColour;
        case Kind::Unsettled: return kUnsettledColour;
    }
    return kUnsettledColour;
}

// "uint16", "uint8 [2x4]", "int32 [3]"; a "?" marks what never settled.
std::string valueText(const json& port) {
    std::string s = field(port, "type").is_string() ? field(port, "type").get<std::string>() : "?";
    if (field(port, "type").is_string() && !port.value("typeSettled", false)) s += "?";
    std::string size;
    if (field(port, "dims").is_array()) {
        for (const auto& d : field(port, "dims")) size += (size.empty() ? "" : "x") + d.dump();
    } else if (field(port, "width").is_number_integer() && field(port, "width").get<long>() >= 0) {
        if (field(port, "width").get<long>() != 1 || !port.value("sizeSettled", false))
            size = field(port, "width").dump();
    } else {
        size = "?";
    }
    if (!size.empty() && !port.value("sizeSettled", false) && size != "?") size += "?";
    return size.empty() ? s : s + " [" + size + "]";
}

bool settled(const json& port) { return port.value("typeSettled", false) && port.value("sizeSettled", false); }

// "name:3" as the compiled result writes an endpoint, split at the last
// ':' (a saved model's block names may hold one).
std::pair<std::string, int> splitEndpoint(const std::string& e) {
    const size_t colon = e.rfind(':');
    if (colon == std::string::npos) return {e, -1};
    try {
        return {e.substr(0, colon), std::stoi(e.substr(colon + 1))};
    } catch (const std::exception&) {
        return {e, -1};
    }
}

// The compiled result read once into what every picture needs.
class Picture {
public:
    explicit Picture(const json& c) : c_(c) {
        const json& blocks = field(c_, "blocks");
        const std::string model = text(field(c_, "model"));
        for (size_t i = 0; i < blocks.size(); ++i) {
            const std::string name = text(field(blocks[i], "name"));
            byName_[name] = i;
            byTag_[model + "/" + name] = i;
        }
        severity_.assign(blocks.size(), Severity::None);
        for (const auto& d : field(c_, "diagnostics")) {
            const auto at = instanceOf(d);
            if (!at) continue;
            const std::string sev = text(field(d, "severity"));
            if (sev == "error") severity_[*at] = Severity::Error;
            if (sev == "warning" && severity_[*at] == Severity::None) severity_[*at] = Severity::Warning;
        }
        std::map<Rate, int> counts;
        std::vector<Rate> rates;
        for (const auto& b : blocks) {
            rates.push_back(rateOf(b));
            ++counts[rates.back()];
        }
        size_t periodic = 0;
        std::map<Rate, size_t> entryOf;
        for (const auto& [rate, count] : counts) {
            LegendEntry e{rate,
                          rate.kind == Kind::Periodic ? kRateColours[periodic++ % std::size(kRateColours)]
                                                      : kindColour(rate.kind),
                          kindLabel(rate), count};
            entryOf[rate] = legend_.size();
            legend_.push_back(std::move(e));
        }
        for (const Rate& r : rates) legendOf_.push_back(entryOf[r]);
    }

    const json& blocks() const { return field(c_, "blocks"); }
    const std::vector<LegendEntry>& legend() const { return legend_; }
    const LegendEntry& legendOf(size_t i) const { return legend_[legendOf_[i]]; }
    Severity severity(size_t i) const { return severity_[i]; }

    // The number people read for port 0: a saved model's ports count from 1.
    int firstPort() const { return c_.value("portBase", 0); }

    std::optional<size_t> instanceOf(const json& diagnostic) const {
        auto it = byTag_.find(text(field(diagnostic, "instance")));
        if (it == byTag_.end()) return std::nullopt;
        return it->second;
    }
    std::optional<size_t> instanceNamed(const std::string& name) const {
        auto it = byName_.find(name);
        if (it == byName_.end()) return std::nullopt;
        return it->second;
    }

    static std::string nodeId(size_t i) { return "n" + std::to_string(i); }

    std::string dot() const;
    // Hover text of each node and line, by the SVG id Graphviz gives it.
    std::map<std::string, std::string> hoverTexts() const;

private:
    std::string nodeDot(size_t i) const;
    std::string hoverText(size_t i) const;
    template <class F>
    void forEachLine(F f) const;

    const json& c_;
    std::map<std::string, size_t> byName_, byTag_;
    std::vector<Severity> severity_;
    std::vector<LegendEntry> legend_;
    std::vector<size_t> legendOf_;
};

// f(lineId, fromInstance, fromPort, toInstance, toPort) for each line the
// compiled inputs name, in the order of the instances and their ports.
template <class F>
void Picture::forEachLine(F f) const {
    size_t k = 0;
    const json& b = blocks();
    for (size_t i = 0; i < b.size(); ++i) {
        for (const auto& in : field(b[i], "inputs")) {
            if (!field(in, "from").is_string()) continue;
            auto [name, port] = splitEndpoint(field(in, "from").get<std::string>());
            const auto from = instanceNamed(name);
            port -= firstPort();
            if (!from || port < 0) continue;
            f("e" + std::to_string(k++), *from, port, i, field(in, "port").get<int>());
        }
    }
}

std::string Picture::nodeDot(size_t i) const {
    const json& b = blocks()[i];
    const json& ins = field(b, "inputs");
    const json& outs = field(b, "outputs");
    std::string label = R"(<TABLE BORDER="0" CELLBORDER="0" CELLSPACING="0" CELLPADDING="2">)";
    label += R"(<TR><TD COLSPAN="2"><B>)" + graphvizText(text(field(b, "name"))) + "</B></TD></TR>";
    label +=
        R"(<TR><TD COLSPAN="2"><FONT POINT-SIZE="8">)" + graphvizText(kindOf(b)) + "</FONT></TD></TR>";
    const size_t rows = std::max(ins.size(), outs.size());
    auto cell = [base = firstPort()](const json& ports, size_t r, const char* side) {
        if (r >= ports.size()) return std::string("<TD></TD>");
        const json& p = ports[r];
        const std::string id = std::to_string(field(p, "port").get<int>());
        const std::string n = std::to_string(field(p, "port").get<int>() + base);
        const bool input = side[0] == 'i';
        std::string td = "<TD PORT=\"" + std::string(side) + id + "\" ALIGN=\"" + (input ? "LEFT" : "RIGHT") + "\"";
        if (!settled(p)) return td + R"( BGCOLOR="#FFFFFF"><FONT COLOR=")" + kErrorColour + "\">" + n + "?</FONT></TD>";
        return td + ">" + n + "</TD>";
    };
    for (size_t r = 0; r < rows; ++r) label += "<TR>" + cell(ins, r, "i") + cell(outs, r, "o") + "</TR>";
    label += "</TABLE>";

    std::string classes = "instance";
    std::string frame;
    if (severity_[i] == Severity::Error) {
        classes += " error";
        frame = std::string(" color=\"") + kErrorColour + "\" penwidth=3";
    } else if (severity_[i] == Severity::Warning) {
        classes += " warning";
        frame = std::string(" color=\"") + kWarningColour + "\" penwidth=3";
    }
    if (legendOf(i).rate.kind == Kind::Unsettled) frame += " style=\"filled,dashed\"";
    // The platform's blocks drawn plainer: rounded, unfilled.
    if (b.contains("type")) frame += " style=\"rounded\"";
    return "  " + nodeId(i) + " [id=\"" + nodeId(i) + "\" class=\"" + classes + "\" fillcolor=\"" + legendOf(i).colour +
           "\"" + frame + " label=<" + label + ">];\n";
}

std::string Picture::dot() const {
    const json& b = blocks();
    // A line label is a node of its own to dot, and those make up most of
    // its time: a branched line is labelled once, and a big model has its
    // labels placed after the layout (xlabel) and fewer crossing-reduction
    // passes, which keeps 1,000 instances well under a second.
    const bool big = b.size() > 200;
    std::string g = "digraph model {\n";
    g += "  graph [rankdir=LR fontname=\"Helvetica\" nodesep=0.2 ranksep=0.4";
    g += big ? " mclimit=0.1 nslimit=1 nslimit1=1 searchsize=10" : "";
    g += "];\n";
    g += "  node [shape=box style=filled margin=0.04 fontname=\"Helvetica\" fontsize=10];\n";
    g += "  edge [fontname=\"Helvetica\" fontsize=8 arrowsize=0.6];\n";
    for (size_t i = 0; i < b.size(); ++i) g += nodeDot(i);
    std::set<std::pair<size_t, int>> labelled;
    forEachLine([&](const std::string& id, size_t from, int fromPort, size_t to, int toPort) {
        const json& outs = field(b[from], "outputs");
        const auto p =
            std::find_if(outs.begin(), outs.end(), [&](const json& o) { return field(o, "port") == fromPort; });
        const bool known = p != outs.end();
        const bool ok = known && settled(*p);
        g += "  " + nodeId(from) + ":o" + std::to_string(fromPort) + ":e -> " + nodeId(to) + ":i" +
             std::to_string(toPort) + ":w [id=\"" + id + "\" class=\"line" + (ok ? "" : " unsettled") + "\"" +
             (ok ? "" : " style=dashed");
        if (labelled.insert({from, fromPort}).second) {
            g += std::string(big ? " xlabel=<" : " label=<") + graphvizText(known ? valueText(*p) : "?") + ">";
        }
        g += "];\n";
    });
    // A task's function-call output runs the blocks that name it.
    size_t k = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        if (!b[i].contains("runs")) continue;
        std::string from = nodeId(i);
        for (const auto& o : field(b[i], "outputs")) {
            if (field(o, "typeId") == 9) {
                from += ":o" + std::to_string(field(o, "port").get<int>()) + ":e";
                break;
            }
        }
        for (const auto& name : field(b[i], "runs")) {
            const auto to = instanceNamed(text(name));
            if (!to) continue;
            g += "  " + from + " -> " + nodeId(*to) + " [id=\"f" + std::to_string(k++) +
                 "\" class=\"call\" style=dashed arrowhead=vee color=\"" + kTaskLineColour + "\"];\n";
        }
    }
    g += "}\n";
    return g;
}

std::string Picture::hoverText(size_t i) const {
    const json& b = blocks()[i];
    std::string t = text(field(b, "name")) + " (" + kindOf(b) + ")\n";
    if (!b.value("compiled", false)) return t + "not compiled";
    t += "sample time " + text(field(field(b, "sampleTime"), "text")) + "\n";
    t += "parameters:";
    for (const std::string& p : paramTexts(b)) t += " " + p;
    for (const char* side : {"inputs", "outputs"}) {
        for (const auto& p : b[side]) {
            t += std::string("\n") + (side[0] == 'i' ? "in " : "out ") +
                 std::to_string(field(p, "port").get<int>() + firstPort()) +
                 ": " + valueText(p);
        }
    }
    return t;
}

std::map<std::string, std::string> Picture::hoverTexts() const {
    std::map<std::string, std::string> texts;
    for (size_t i = 0; i < blocks().size(); ++i) texts[nodeId(i)] = hoverText(i);
    forEachLine([&](const std::string& id, size_t from, int fromPort, size_t to, int toPort) {
        texts[id] = text(field(blocks()[from], "name")) + ":" + std::to_string(fromPort) + " -> " +
                    text(field(blocks()[to], "name")) + ":" + std::to_string(toPort);
    });
    return texts;
}

// Graphviz titles each node and line with its own name (n3, n0:o1->n3:i0);
// the browser shows a title on hover, so it becomes the user's text,
// escaped here rather than by Graphviz.
std::string retitle(const std::string& svg, const std::map<std::string, std::string>& texts) {
    std::string out;
    out.reserve(svg.size() * 2);
    size_t at = 0;
    for (;;) {
        const size_t g = svg.find("<g id=\"", at);
        if (g == std::string::npos) break;
        const size_t idStart = g + 7, idEnd = svg.find('"', idStart);
        const size_t open = svg.find("<title>", idEnd);
        const size_t close = open == std::string::npos ? open : svg.find("</title>", open);
        if (idEnd == std::string::npos || close == std::string::npos) break;
        const size_t next = svg.find("<g id=\"", idStart);
        auto it = texts.find(svg.substr(idStart, idEnd - idStart));
        if (it == texts.end() || (next != std::string::npos && next < open)) {
            out.append(svg, at, idEnd - at);
            at = idEnd;
            continue;
        }
        out.append(svg, at, open + 7 - at);
        out += escape(it->second);
        at = close;
    }
    out.append(svg, at, std::string::npos);
    return out;
}

// ---- the HTML page -------------------------------------------------------

constexpr const char* kStyle = R"(
body { font-family: Helvetica, Arial, sans-serif; margin: 1em 2em; color: #222; }
h1 { font-size: 1.4em; } h2 { font-size: 1.15em; margin-top: 1.5em; } h3 { font-size: 1em; margin-bottom: 0.3em; }
.status.errors { color: #D00000; } .status.clean { color: #117733; }
#diagram { overflow: auto; max-height: 85vh; border: 1px solid #CCC; }
#diagram g.node { cursor: pointer; }
#diagram g.node.highlight { filter: drop-shadow(0 0 5px #0072B2) drop-shadow(0 0 5px #0072B2); }
#legend { list-style: none; padding: 0; display: flex; flex-wrap: wrap; gap: 0.5em 1.5em; }
#legend .swatch { display: inline-block; width: 1.6em; height: 1em; border: 1px solid #555; vertical-align: middle; margin-right: 0.4em; }
#legend .frame { border: 3px solid; }
#diagnostics li { margin: 0.2em 0; }
.sev { font-weight: bold; } .diag.error .sev { color: #D00000; } .diag.warning .sev { color: #B07800; }
.during { color: #666; }
table.ports { border-collapse: collapse; font-size: 0.9em; }
table.ports th, table.ports td { border: 1px solid #CCC; padding: 0.15em 0.5em; text-align: left; }
tr.unsettled td { background: #FFF0F0; }
code { background: #F4F4F4; padding: 0 0.2em; }
code, bdi { unicode-bidi: isolate; }
)";

// Diagnostics and table headings link to their instance in the diagram
// (#n3), and the instance the address names is highlighted, also when the
// page is opened at it.
constexpr const char* kScript = R"(
(function () {
  var current = null;
  function highlight() {
    var node = document.getElementById(decodeURIComponent(location.hash.slice(1)));
    if (!node || !node.classList.contains('node')) return;
    if (current) current.classList.remove('highlight');
    node.classList.add('highlight');
    current = node;
    node.scrollIntoView({block: 'center', inline: 'center'});
  }
  window.addEventListener('hashchange', highlight);
  document.querySelectorAll('#diagram g.node').forEach(function (node) {
    node.addEventListener('click', function () { location.hash = node.id; });
  });
  if (location.hash) highlight();
  document.body.setAttribute('data-ready', 'yes');
})();
)";

// User text, isolated so that a bidirectional control in it cannot reorder
// the text around it.
std::string isolated(std::string_view text) { return "<bdi>" + escape(text) + "</bdi>"; }

std::string instanceLink(size_t i, const std::string& shown) {
    const std::string id = Picture::nodeId(i);
    return "<a href=\"#" + id + "\" data-node=\"" + id + "\">" + isolated(shown) + "</a>";
}

std::string legendHtml(const Picture& pic) {
    std::string h = "<ul id=\"legend\">\n";
    for (const auto& e : pic.legend()) {
        h += std::string("<li class=\"legend-entry ") +
             (e.rate.kind == Kind::Periodic ? "legend-rate" : "legend-kind") + "\" data-count=\"" +
             std::to_string(e.count) + "\"" +
             (e.rate.kind == Kind::Periodic ? " data-period=\"" + number(e.rate.period) + "\"" : "") +
             "><span class=\"swatch\" style=\"background:" + e.colour +
             (e.rate.kind == Kind::Unsettled ? ";border-style:dashed" : "") + "\"></span>" + escape(e.label) +
             " &middot; " + std::to_string(e.count) + (e.count == 1 ? " instance" : " instances") + "</li>\n";
    }
    h += std::string("<li class=\"legend-frame\"><span class=\"swatch frame\" style=\"border-color:") + kErrorColour +
         "\"></span>error</li>\n";
    h += std::string("<li class=\"legend-frame\"><span class=\"swatch frame\" style=\"border-color:") + kWarningColour +
         "\"></span>warning</li>\n";
    return h + "</ul>\n";
}

std::string diagnosticsHtml(const Picture& pic, const json& c) {
    const json& diags = field(c, "diagnostics");
    if (diags.empty()) return "<p>No diagnostics.</p>\n";
    std::string h = "<ol id=\"diagnostics\">\n";
    for (const auto& d : diags) {
        const std::string sev = text(field(d, "severity"));
        h += "<li class=\"diag " + escape(sev) + "\"><span class=\"sev\">" + escape(sev) + "</span> ";
        const auto at = pic.instanceOf(d);
        h += at ? instanceLink(*at, text(field(d, "instance"))) : isolated(text(field(d, "instance")));
        if (d.contains("block")) h += " (" + escape(text(field(d, "block"))) + ")";
        h += ": " + isolated(text(field(d, "message")));
        if (d.contains("during")) h += " <span class=\"during\">[" + escape(text(field(d, "during"))) + "]</span>";
        if (field(d, "line").is_number()) h += " <span class=\"during\">(line " + field(d, "line").dump() + ")</span>";
        h += "</li>\n";
    }
    return h + "</ol>\n";
}

std::string instanceHtml(const Picture& pic, size_t i) {
    const json& b = pic.blocks()[i];
    std::string h = "<section class=\"instance\" id=\"t-" + Picture::nodeId(i) + "\">\n<h3>" +
                    instanceLink(i, text(field(b, "name"))) + " <small>" + escape(kindOf(b)) +
                    "</small></h3>\n<p>";
    if (!b.value("compiled", false)) return h + "Not compiled.</p>\n</section>\n";
    h += "Sample time <code>" + escape(text(field(field(b, "sampleTime"), "text"))) + "</code>";
    if (field(b, "sampleTime").contains("inheritedFrom"))
        h += " (from " + isolated(text(field(field(b, "sampleTime"), "inheritedFrom"))) + ")";
    if (b.contains("task")) h += "; runs in task " + isolated(text(field(b, "task")));
    if (b.contains("runs")) {
        h += "; runs";
        for (const auto& r : field(b, "runs")) h += " " + isolated(text(r));
    }
    h += ". Parameters:";
    const std::vector<std::string> params = paramTexts(b);
    for (const std::string& p : params) h += " <code>" + escape(p) + "</code>";
    if (params.empty()) h += " none";
    h += ".</p>\n";
    if (field(b, "inputs").empty() && field(b, "outputs").empty()) return h + "<p>No ports.</p>\n</section>\n";
    h += "<table class=\"ports\"><tr><th>Port</th><th>Value</th><th>Sample time</th><th>Line</th></tr>\n";
    for (const char* side : {"inputs", "outputs"}) {
        const bool input = side[0] == 'i';
        for (const auto& p : b[side]) {
            std::string line;
            if (input) {
                line = field(p, "from").is_string() ? "&larr; " + isolated(text(field(p, "from"))) : "not connected";
            } else {
                for (const auto& to : field(p, "to")) line += (line.empty() ? "&rarr; " : ", ") + isolated(text(to));
            }
            h += std::string("<tr") + (settled(p) ? "" : " class=\"unsettled\"") + "><td>" + (input ? "in " : "out ") +
                 std::to_string(field(p, "port").get<int>() + pic.firstPort()) + "</td><td>" + escape(valueText(p)) +
                 "</td><td>" +
                 escape(text(field(p, "sampleTime"))) + "</td><td>" + line + "</td></tr>\n";
        }
    }
    return h + "</table>\n</section>\n";
}

// Each text of the diagram is isolated, as user text is in the page.
std::string svgOf(const Picture& pic) {
    std::string svg = retitle(unmark(layoutSvg(pic.dot())), pic.hoverTexts());
    const size_t open = svg.find("<svg"), end = open == std::string::npos ? open : svg.find('>', open);
    if (end != std::string::npos) svg.insert(end + 1, "\n<style>text { unicode-bidi: isolate; }</style>");
    return svg;
}

std::string htmlPage(const Picture& pic, const json& c, std::string svg) {
    // Inline, the document's prolog and comments before the <svg> go.
    svg.erase(0, std::min(svg.find("<svg"), svg.size()));

    const std::string model = escape(text(field(c, "model")));
    const int errors = c.value("errors", 0);

    std::string h = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    h += "<title>" + model + " &ndash; zevk compile</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
    h += "<h1><bdi>" + model + "</bdi></h1>\n<p>" + isolated(text(field(c, "file"))) + ": " +
         modelSize(field(c, "blocks").size(), field(c, "lines").get<size_t>()) +
         ". <span class=\"status " + (errors ? "errors" : "clean") + "\">" + outcome(c) + "</span></p>\n";
    h += "<h2>Rates</h2>\n" + legendHtml(pic);
    h += "<h2>Diagram</h2>\n<div id=\"diagram\">\n" + svg + "</div>\n";
    h += "<h2>Diagnostics</h2>\n" + diagnosticsHtml(pic, c);
    h += "<h2>Instances</h2>\n";
    for (size_t i = 0; i < pic.blocks().size(); ++i) h += instanceHtml(pic, i);
    h += "<script>" + std::string(kScript) + "</script>\n</body>\n</html>\n";
    return h;
}

}  // namespace

bool picturesAvailable() { return layoutAvailable(); }

std::string diagramDot(const json& compiled) { return Picture(compiled).dot(); }

std::string diagramSvg(const json& compiled) { return svgOf(Picture(compiled)); }

std::string htmlReport(const json& compiled) {
    const Picture pic(compiled);
    return htmlPage(pic, compiled, svgOf(pic));
}

bool writePictures(const json& compiled, const PictureFiles& files, std::ostream& err) {
    auto write = [&](const std::string& file, const std::string& content) {
        std::ofstream out(file, std::ios::binary);
        out << content;
        out.close();
        if (!out) err << "zevk: cannot write " << file << "\n";
        return static_cast<bool>(out);
    };
    try {
        const Picture pic(compiled);
        const std::string svg = svgOf(pic);
        if (!files.svg.empty() && !write(files.svg, svg)) return false;
        if (!files.html.empty() && !write(files.html, htmlPage(pic, compiled, svg))) return false;
    } catch (const std::exception& e) {
        err << "zevk: " << e.what() << "\n";
        return false;
    }
    return true;
}

}  // namespace zevk::cli
