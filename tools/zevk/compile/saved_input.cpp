#include "tools/zevk/compile/saved_input.h"

#include <fstream>

#include "tools/zevk/compile/flatten.h"
#include "tools/zevk/compile/workspace.h"
#include "tools/zevk/input.h"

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
    char head[256] = {};
    in.read(head, sizeof head);
    const auto n = static_cast<size_t>(in.gcount());
    // A JSON model is an object; anything else that is not a zip or the
    // platform's text goes to the JSON reader, which words the error.
    if (n >= 2 && head[0] == 'P' && head[1] == 'K') return true;
    size_t i = 0;
    if (n >= 3 && static_cast<unsigned char>(head[0]) == 0xEF) i = 3;  // a UTF-8 byte order mark
    while (i < n && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n')) ++i;
    const std::string_view rest(head + i, n - i);
    return rest.rfind("Model", 0) == 0 || rest.rfind("Library", 0) == 0 || rest.rfind("#", 0) == 0 ||
           rest.rfind("__MWOPC", 0) == 0 || rest.rfind("version https://git-lfs", 0) == 0;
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
    if (!inputs.reader) {
        refuse(inputName(path), "is a model the platform saved; this build of zevk reads only JSON models");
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
