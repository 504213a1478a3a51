#include "tools/zevk/report/format.h"

namespace zevk::cli {

std::string show(const nlohmann::json& v) {
    if (v.is_null()) return "-";
    if (v.is_string()) return v.get<std::string>();
    return v.dump();
}

}  // namespace zevk::cli
