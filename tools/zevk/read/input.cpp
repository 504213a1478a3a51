#include "tools/zevk/read/input.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>

#include "tools/zevk/read/model.h"

namespace zevk::cli {

using nlohmann::json;

namespace {

// size: in bytes, or 0 when unknown (standard input stops at the limit).
[[noreturn]] void tooLarge(const std::string& file, std::uintmax_t size) {
    throw InputError(file, 0, 0,
                     "is larger than " + std::string(kMaxInputText) + ", the largest model or script zevk reads" +
                         (size ? " (" + std::to_string(size) + " bytes)" : ""));
}

// Text that is plainly not UTF-8: a UTF-16 or UTF-32 byte order mark, or the
// zero bytes such encodings put beside every ASCII character.
const char* otherEncoding(const std::string& text) {
    auto starts = [&](const char* bom, size_t n) { return text.size() >= n && std::memcmp(text.data(), bom, n) == 0; };
    if (starts("\xFF\xFE\0\0", 4) || starts("\0\0\xFE\xFF", 4)) return "UTF-32";
    if (starts("\xFF\xFE", 2) || starts("\xFE\xFF", 2)) return "UTF-16";
    if (text.size() >= 2 && text.find('\0', 0) < 4) return "UTF-16";
    return nullptr;
}

std::string readStream(std::FILE* f, const std::string& file, std::uintmax_t expected) {
    std::string text;
    text.reserve(static_cast<size_t>(expected));
    char buffer[1 << 16];
    for (;;) {
        const size_t n = std::fread(buffer, 1, sizeof buffer, f);
        if (n == 0) break;
        if (text.size() + n > kMaxInputBytes) tooLarge(file, 0);
        text.append(buffer, n);
    }
    if (std::ferror(f)) throw InputError(file, 0, 0, std::string("cannot read: ") + std::strerror(errno));
    return text;
}

std::string readFile(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (st.type() == fs::file_type::not_found) throw InputError(path, 0, 0, "no such file");
    if (ec) throw InputError(path, 0, 0, "cannot read: " + ec.message());
    if (st.type() == fs::file_type::directory) throw InputError(path, 0, 0, "is a directory, not a file");
    if (st.type() != fs::file_type::regular) {
        throw InputError(path, 0, 0, "is not a regular file (a device, pipe or socket); give a file or - for standard input");
    }
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) throw InputError(path, 0, 0, "cannot read: " + ec.message());
    if (size > kMaxInputBytes) tooLarge(path, size);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) throw InputError(path, 0, 0, std::string("cannot open: ") + std::strerror(errno));
    return readStream(f.get(), path, size);
}

// Where the first value nested deeper than the limit opens, or npos. The
// parser itself copes with any depth, but the printers that echo a value
// recurse.
size_t tooDeep(const std::string& t, bool comments) {
    int depth = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '"') {
            for (++i; i < t.size() && t[i] != '"'; ++i) {
                if (t[i] == '\\') ++i;
            }
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) return i;
        } else if (c == ']' || c == '}') {
            --depth;
        } else if (comments && c == '/' && i + 1 < t.size() && (t[i + 1] == '/' || t[i + 1] == '*')) {
            const size_t end = t[i + 1] == '/' ? t.find('\n', i) : t.find("*/", i + 2);
            if (end == std::string::npos) break;
            i = end;
        }
    }
    return std::string::npos;
}

}  // namespace

InputError::InputError(const std::string& f, int l, int c, const std::string& m)
    : std::runtime_error(f + (l > 0 ? ":" + std::to_string(l) + ":" + std::to_string(c) : "") + ": " + m),
      file(f),
      message(m),
      line(l),
      column(c) {}

std::string inputName(const std::string& path) { return path == "-" ? "<stdin>" : path; }

std::string readInput(const std::string& path) {
    const std::string name = inputName(path);
    std::string text;
    try {
        text = path == "-" ? readStream(stdin, name, 0) : readFile(path);
    } catch (const std::bad_alloc&) {
        throw InputError(name, 0, 0, "out of memory while reading the input");
    }
    if (const char* encoding = otherEncoding(text)) {
        throw InputError(name, 0, 0, std::string("is ") + encoding + " text; zevk reads UTF-8 (save the file as UTF-8)");
    }
    return text;
}

json parseJsonText(const std::string& text, const std::string& file, bool allowComments) {
    auto at = [&](size_t offset, const std::string& message) {
        auto [line, column] = SourceMap(text).position(offset);
        return InputError(file, line, column, message);
    };
    if (const size_t deep = tooDeep(text, allowComments); deep != std::string::npos) {
        throw at(deep, "values are nested more than " + std::to_string(kMaxJsonDepth) + " levels deep");
    }
    try {
        return json::parse(text, nullptr, true, allowComments);
    } catch (const json::parse_error& e) {
        std::string what = e.what();
        // Keep the parser's reason, not its own coordinates.
        if (auto pos = what.find("column "); pos != std::string::npos) {
            if (auto colon = what.find(": ", pos); colon != std::string::npos) what = what.substr(colon + 2);
        }
        throw at(e.byte > 0 ? e.byte - 1 : 0, "not valid JSON: " + what);
    } catch (const json::out_of_range& e) {
        // A number too large for a double; the parser names the token only.
        std::string what = e.what();
        size_t offset = 0;
        if (auto q = what.find('\''); q != std::string::npos) {
            const std::string token = what.substr(q + 1, what.rfind('\'') - q - 1);
            offset = std::min(text.find(token), text.size());
            throw at(offset, "the number " + token +
                                 " is beyond the range of a double; write it as a MATLAB literal in a string, e.g. \"Inf\"");
        }
        throw at(offset, what);
    } catch (const json::exception& e) {
        throw InputError(file, 0, 0, std::string("not valid JSON: ") + e.what());
    } catch (const std::bad_alloc&) {
        throw InputError(file, 0, 0, "out of memory while reading the input");
    }
}

}  // namespace zevk::cli
