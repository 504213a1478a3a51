#include <expat.h>

#include <exception>
#include <limits>
#include <vector>

#include "tools/zevk/read/saved/read_saved.h"
#include "tools/zevk/read/saved/xml.h"

namespace zevk::cli::saved {

namespace {

struct State {
    State(XML_Parser p, XmlEvents& e, int m) : parser(p), events(e), maxDepth(m) {}
    XML_Parser parser;
    XmlEvents& events;
    int maxDepth;
    int depth = 0;
    std::string problem;
    std::exception_ptr failure;  // thrown by a handler: unwinding must not cross the C parser
    std::vector<XmlAttribute> attributes;
};

template <class F>
void guarded(State& s, F&& f) {
    try {
        f();
    } catch (...) {
        s.failure = std::current_exception();
        XML_StopParser(s.parser, XML_FALSE);
    }
}

void stop(State& s, std::string problem) {
    if (s.problem.empty()) s.problem = std::move(problem);
    XML_StopParser(s.parser, XML_FALSE);
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& s = *static_cast<State*>(data);
    if (++s.depth > s.maxDepth) return stop(s, "elements nested deeper than " + std::to_string(s.maxDepth));
    guarded(s, [&] {
        s.attributes.clear();
        for (const XML_Char** a = attributes; *a; a += 2) s.attributes.push_back({a[0], a[1]});
        s.events.start(name, s.attributes);
    });
}

void XMLCALL onEnd(void* data, const XML_Char*) {
    auto& s = *static_cast<State*>(data);
    --s.depth;
    guarded(s, [&] { s.events.end(); });
}

void XMLCALL onText(void* data, const XML_Char* text, int length) {
    auto& s = *static_cast<State*>(data);
    guarded(s, [&] { s.events.text({text, static_cast<size_t>(length)}); });
}

// A document type declaration is refused outright: it is where entities
// would be declared.
void XMLCALL onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    stop(*static_cast<State*>(data), "a document type declaration");
}

void XMLCALL onEntity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                      const XML_Char*, const XML_Char*) {
    stop(*static_cast<State*>(data), "an entity declaration");
}

}  // namespace

void parseXml(std::string_view text, XmlEvents& events, int maxDepth, const std::string& where) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) throw std::bad_alloc();
    State s{parser, events, maxDepth};
    XML_SetUserData(parser, &s);
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetCharacterDataHandler(parser, onText);
    XML_SetStartDoctypeDeclHandler(parser, onDoctype);
    XML_SetEntityDeclHandler(parser, onEntity);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_Status status = XML_STATUS_OK;
    try {
        // In pieces that fit the parser's int lengths.
        size_t at = 0;
        do {
            const size_t n = std::min<size_t>(text.size() - at, std::numeric_limits<int>::max() / 2);
            const bool last = at + n == text.size();
            status = XML_Parse(parser, text.data() + at, static_cast<int>(n), last);
            at += n;
            if (last) break;
        } while (status == XML_STATUS_OK);
    } catch (...) {
        XML_ParserFree(parser);
        throw;
    }
    if (s.failure) {
        XML_ParserFree(parser);
        std::rethrow_exception(s.failure);
    }
    std::string problem;
    if (status != XML_STATUS_OK) {
        problem = !s.problem.empty() ? s.problem : XML_ErrorString(XML_GetErrorCode(parser));
        problem = "line " + std::to_string(XML_GetCurrentLineNumber(parser)) + ": " + problem;
    }
    XML_ParserFree(parser);
    if (!problem.empty()) throw ReadError(where + ": not well-formed XML: " + problem);
}

}  // namespace zevk::cli::saved
