#include "tools/zevk/report/format.h"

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

}  // namespace zevk::cli
