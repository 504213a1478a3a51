#include "tools/zevk/compile/saved_input.h"

#include <fstream>

#include "tools/zevk/compile/flatten.h"
#include "tools/zevk/compile/workspace.h"
#include "tools/zevk/input.h"
#include "tools/zevk/read/saved/read_saved.h"

namespace zevk::cli {

namespace {

[[noreturn]] void refuse(const std::string& file, std::string message) {
    ModelError e;
    e.file = file;
    e.problems.push_back({"", 0, 0, std::move(message)});
    throw e;
}

}  // namespace

bool savedModelFile(const std::string& path) {
    if (path == "-") return false;
    std::ifstream in(path, std::ios::binary);
    std::string head(64 * 1024, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    // What is neither goes to the JSON reader, which words the error.
    const saved::Content c = saved::detectContent(head);
    return c != saved::Content::Json && c != saved::Content::Unknown && c != saved::Content::Empty;
}

saved::SavedModel readSaved(const std::string& path) {
    try {
        return saved::readSavedModel(path);
    } catch (const saved::ReadError& e) {
        // Its message starts with the file's name.
        std::string message = e.what();
        if (message.rfind(path + ": ", 0) == 0) message.erase(0, path.size() + 2);
        refuse(path, std::move(message));
    }
}

Model readAnyModel(const std::string& path, const SavedInputs& inputs, const std::filesystem::path& blockDir) {
    if (!savedModelFile(path)) {
        if (inputs.any()) {
            refuse(inputName(path),
                   "--library, --vars and -D are for models the platform saved (.slx, .mdl); a JSON model "
                   "keeps its own \"variables\"");
        }
        return readModel(path);
    }
    FlattenOptions options;
    options.blockDir = blockDir;
    for (const std::string& d : inputs.defines) {
        const size_t eq = d.find('=');
        const std::string name = d.substr(0, eq == std::string::npos ? 0 : eq);
        if (eq == std::string::npos || !variableName(name) || eq + 1 == d.size()) {
            refuse("-D " + d, "a definition is NAME=VALUE, NAME a variable name, e.g. -D Ts=1/20e3");
        }
        options.overrides.emplace_back(name, d.substr(eq + 1));
    }
    if (!inputs.vars.empty()) options.base = readVars(inputs.vars);
    std::vector<saved::SavedModel> libraries;
    libraries.reserve(inputs.libraries.size());
    for (const std::string& l : inputs.libraries) {
        libraries.push_back(inputs.reader(l));
        if (!libraries.back().library) refuse(inputName(l), "is not a library (--library takes library files)");
    }
    for (const saved::SavedModel& l : libraries) options.libraries.push_back(&l);
    const saved::SavedModel model = inputs.reader(path);
    return flattenSavedModel(model, options);
}

}  // namespace zevk::cli
