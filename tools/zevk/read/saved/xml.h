// The events of an XML part, from whichever parser the platform offers:
// expat on Linux, XmlLite on Windows. No DTD, no entity beyond the five
// predefined ones, nothing fetched; nesting deeper than a limit is an error.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace zevk::cli::saved {

struct XmlAttribute {
    std::string_view name, value;
};

class XmlEvents {
public:
    virtual ~XmlEvents() = default;
    virtual void start(std::string_view name, std::span<const XmlAttribute> attributes) = 0;
    virtual void text(std::string_view text) = 0;  // may come in pieces
    virtual void end() = 0;
};

// Parses `text`; throws ReadError naming `where` (file and part) with the
// line of the problem.
void parseXml(std::string_view text, XmlEvents& events, int maxDepth, const std::string& where);

}  // namespace zevk::cli::saved
