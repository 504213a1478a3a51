// XML events from Windows' own XmlLite. MinGW-w64 ships its header but no
// import library, so CreateXmlReader is found in xmllite.dll at run time.
#include <windows.h>
#include <objbase.h>
#include <shlwapi.h>
#include <xmllite.h>

#include <limits>
#include <vector>

#include "tools/zevk/read/saved/read_saved.h"
#include "tools/zevk/read/saved/xml.h"

namespace zevk::cli::saved {

namespace {

// {7279FC81-709D-4095-B63D-69FE4B0D9030}
constexpr IID kIXmlReader = {0x7279FC81, 0x709D, 0x4095, {0xB6, 0x3D, 0x69, 0xFE, 0x4B, 0x0D, 0x90, 0x30}};

using CreateReader = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);

CreateReader createReader() {
    static const CreateReader create = [] {
        HMODULE dll = LoadLibraryW(L"xmllite.dll");
        return dll ? reinterpret_cast<CreateReader>(reinterpret_cast<void*>(GetProcAddress(dll, "CreateXmlReader")))
                   : nullptr;
    }();
    return create;
}

std::string utf8(const WCHAR* text, UINT length) {
    if (length == 0) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), n, nullptr, nullptr);
    return out;
}

template <class T>
struct Released {
    T* p = nullptr;
    ~Released() {
        if (p) p->Release();
    }
};

}  // namespace

void parseXml(std::string_view text, XmlEvents& events, int maxDepth, const std::string& where) {
    const CreateReader create = createReader();
    if (!create) throw ReadError(where + ": cannot load xmllite.dll to read XML");
    if (text.size() > std::numeric_limits<UINT>::max()) throw ReadError(where + ": an XML part too large");
    Released<IStream> stream{SHCreateMemStream(reinterpret_cast<const BYTE*>(text.data()), static_cast<UINT>(text.size()))};
    if (!stream.p) throw std::bad_alloc();
    Released<IXmlReader> reader;
    if (FAILED(create(kIXmlReader, reinterpret_cast<void**>(&reader.p), nullptr))) {
        throw ReadError(where + ": cannot start XmlLite");
    }
    reader.p->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit);
    reader.p->SetProperty(XmlReaderProperty_XmlResolver, 0);
    reader.p->SetProperty(XmlReaderProperty_MaxElementDepth, static_cast<LONG_PTR>(maxDepth) + 1);
    if (FAILED(reader.p->SetInput(stream.p))) throw ReadError(where + ": cannot start XmlLite");
    std::vector<std::string> strings;
    std::vector<XmlAttribute> attributes;
    int depth = 0;
    XmlNodeType type;
    HRESULT status;
    auto fail = [&](const std::string& what) {
        UINT line = 0;
        reader.p->GetLineNumber(&line);
        throw ReadError(where + ": not well-formed XML: line " + std::to_string(line) + ": " + what);
    };
    while ((status = reader.p->Read(&type)) == S_OK) {
        const WCHAR* value = nullptr;
        UINT length = 0;
        switch (type) {
            case XmlNodeType_Element: {
                if (++depth > maxDepth) fail("elements nested deeper than " + std::to_string(maxDepth));
                const bool empty = reader.p->IsEmptyElement();
                reader.p->GetQualifiedName(&value, &length);
                strings.clear();
                strings.push_back(utf8(value, length));
                UINT count = 0;
                reader.p->GetAttributeCount(&count);
                strings.reserve(1 + 2 * count);
                for (HRESULT a = reader.p->MoveToFirstAttribute(); a == S_OK; a = reader.p->MoveToNextAttribute()) {
                    reader.p->GetQualifiedName(&value, &length);
                    strings.push_back(utf8(value, length));
                    reader.p->GetValue(&value, &length);
                    strings.push_back(utf8(value, length));
                }
                attributes.clear();
                for (size_t i = 1; i + 1 < strings.size(); i += 2) attributes.push_back({strings[i], strings[i + 1]});
                events.start(strings[0], attributes);
                if (empty) {
                    --depth;
                    events.end();
                }
                break;
            }
            case XmlNodeType_EndElement:
                --depth;
                events.end();
                break;
            case XmlNodeType_Text:
            case XmlNodeType_CDATA:
            case XmlNodeType_Whitespace:
                reader.p->GetValue(&value, &length);
                events.text(utf8(value, length));
                break;
            case XmlNodeType_DocumentType:
                fail("a document type declaration");
            default:
                break;
        }
    }
    if (FAILED(status)) {
        char code[16];
        snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(status));
        fail(std::string("XmlLite error ") + code);
    }
}

}  // namespace zevk::cli::saved
