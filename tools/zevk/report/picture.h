// The picture of a compiled model: the diagram laid out by Graphviz, each
// instance a box with its ports and coloured by its rate, and an HTML report
// around it with the rate legend, the diagnostics and a table per instance.
// Everything is drawn from the compiled result alone.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

namespace zevk::cli {

// Where `zevk compile` writes its pictures; an empty name writes nothing.
struct PictureFiles {
    std::string html;
    std::string svg;
    // One part to draw instead of the whole model: an instance, drawn with
    // everything its lines and task calls join it to, or a subsystem of a
    // saved model. Empty draws the whole model.
    std::string part;
    bool any() const { return !html.empty() || !svg.empty(); }
};

// False in a build without Graphviz (the Windows build).
bool picturesAvailable();

// Above these sizes the diagram is laid out by zevk, not by Graphviz,
// whose time grows faster than the model, and says so.
constexpr size_t kGraphvizInstances = 1000;
constexpr size_t kGraphvizLines = 2000;
constexpr size_t kGraphvizPorts = 5000;

// The diagram in Graphviz's input language. Node and port names are our
// own (n0, i0, o0); user text appears only escaped, inside labels.
std::string diagramDot(const nlohmann::json& compiled, const std::string& part = {});

// The laid-out diagram as an SVG document. Throws std::runtime_error when
// Graphviz fails or is not built in, or the part is not in the model.
std::string diagramSvg(const nlohmann::json& compiled, const std::string& part = {});

// One self-contained HTML page: no scripts, styles or images from anywhere
// else.
std::string htmlReport(const nlohmann::json& compiled, const std::string& part = {});

// Writes the files asked for. Returns false after telling `err` why one
// could not be written.
bool writePictures(const nlohmann::json& compiled, const PictureFiles& files, std::ostream& err);

}  // namespace zevk::cli
