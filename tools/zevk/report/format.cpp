#include "tools/zevk/report/format.h"

namespace zevk::cli {

std::string show(const nlohmann::json& v) {
    if (v.is_null()) return "-";
    if (v.is_string()) return v.get<std::string>();
    return v.dump();
}

std::string counted(size_t n, std::string_view noun) {
    return std::to_string(n) + " " + std::string(noun) + (n == 1 ? "" : "s");
}

std::string modelSize(size_t instances, size_t lines) {
    return counted(instances, "instance") + ", " + counted(lines, "line");
}

std::string outcome(const nlohmann::json& compiled) {
    const size_t errors = compiled.value("errors", size_t{0}), warnings = compiled.value("warnings", size_t{0});
    std::string s = errors ? counted(errors, "error") : "compiled clean";
    if (warnings) s += ", " + counted(warnings, "warning");
    return s;
}

}  // namespace zevk::cli
