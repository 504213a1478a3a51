// Models as the platform saves them, built in code: systems, blocks with
// their parameters, masks, links and lines, as the readers hand them over.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/zevk/read/saved_model.h"

namespace zevk::test {

class SavedBuilder {
public:
    explicit SavedBuilder(std::string name, bool library = false) {
        m_.name = name;
        m_.file = name + ".slx";
        m_.library = library;
        m_.systems.emplace_back();
    }

    // A block in `system`; returns its index there.
    size_t block(size_t system, std::string type, std::string name, cli::saved::Params params = {}) {
        auto& blocks = m_.systems.at(system).blocks;
        cli::saved::Block& b = blocks.emplace_back();
        b.type = std::move(type);
        b.name = std::move(name);
        b.sid = std::to_string(++sid_);
        b.params = std::move(params);
        return blocks.size() - 1;
    }

    size_t sfunction(size_t system, std::string name, std::string function, std::string parameters) {
        return block(system, "S-Function", std::move(name),
                     {{"FunctionName", std::move(function)}, {"Parameters", std::move(parameters)}});
    }

    // A subsystem block in `system`; returns the index of the system it holds.
    size_t subsystem(size_t system, std::string name, size_t* blockIndex = nullptr, cli::saved::Params params = {}) {
        const size_t b = block(system, "SubSystem", std::move(name), std::move(params));
        m_.systems.emplace_back();
        m_.systems[system].blocks[b].system = m_.systems.size() - 1;
        if (blockIndex) *blockIndex = b;
        return m_.systems.size() - 1;
    }

    // Inport or Outport `port` of the system.
    size_t port(size_t system, const char* type, int port) {
        return block(system, type, std::string(type) + std::to_string(port), {{"Port", std::to_string(port)}});
    }

    cli::saved::Block& at(size_t system, size_t block) { return m_.systems.at(system).blocks.at(block); }

    void mask(size_t system, size_t block, std::vector<cli::saved::MaskParameter> parameters, bool code = false) {
        at(system, block).mask = cli::saved::Mask{std::move(parameters), code};
    }

    // A line from an output to inputs of the same system; ports from 1.
    void line(size_t system, size_t from, int out, std::vector<std::pair<size_t, int>> to, std::string kind = "in") {
        cli::saved::Line& l = m_.systems.at(system).lines.emplace_back();
        l.source = cli::saved::Endpoint{at(system, from).sid.value_or(""), from, "out", out};
        for (const auto& [block, port] : to) {
            l.destinations.push_back({at(system, block).sid.value_or(""), block, kind, kind == "in" ? port : 0});
        }
    }

    cli::saved::SavedModel& model() { return m_; }

private:
    cli::saved::SavedModel m_;
    int sid_ = 0;
};

inline cli::saved::MaskParameter maskParameter(std::string name, std::string value, std::string type = "edit",
                                               bool evaluate = true, std::vector<std::string> options = {}) {
    return {std::move(name), std::move(type), std::move(value), evaluate, std::move(options)};
}

}  // namespace zevk::test
