#include "tools/zevk/format.h"

#include "glue/simstruct.h"

namespace zevk::cli {

std::string show(const nlohmann::json& v) {
    if (v.is_null()) return "-";
    if (v.is_string()) return v.get<std::string>();
    return v.dump();
}

void appendOneLine(std::string& out, std::string_view text) {
    for (size_t from = 0;;) {
        const size_t nl = text.find('\n', from);
        out.append(text.substr(from, nl == std::string_view::npos ? std::string_view::npos : nl - from));
        if (nl == std::string_view::npos) return;
        out += "\\n";
        from = nl + 1;
    }
}

const char* builtinTypeName(int id) {
    static constexpr const char* names[] = {"double", "single", "int8",   "uint8",  "int16",
                                            "uint16", "int32",  "uint32", "boolean", "fcn_call"};
    return id >= 0 && id <= SS_FCN_CALL ? names[id] : nullptr;
}

}  // namespace zevk::cli
