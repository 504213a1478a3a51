#include "tools/zevk/compile/format.h"

#include "glue/simstruct.h"

namespace zevk::cli {

std::string show(const nlohmann::json& v) {
    if (v.is_null()) return "-";
    if (v.is_string()) return v.get<std::string>();
    return v.dump();
}

const char* builtinTypeName(int id) {
    static constexpr const char* names[] = {"double", "single", "int8",   "uint8",  "int16",
                                            "uint16", "int32",  "uint32", "boolean", "fcn_call"};
    return id >= 0 && id <= SS_FCN_CALL ? names[id] : nullptr;
}

}  // namespace zevk::cli
