#pragma once

#include <xercesc/sax2/ContentHandler.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Paymorph {

// The XML reader behind the library's and the plug-in code's parsers. The
// reader library and what it depends on are big, and most runs never read
// XML, so the program reaches them through this interface only: the engine
// lives in a module beside the program that is loaded at the first use
// (programs and libraries may also link it in). The content handlers are
// the SAX2 interfaces, which need nothing of the reader library itself.

// A failure of the reader itself, or of the engine's loading.
struct XmlEngineFailure {
    enum class Kind {
        // The document is not well formed or not valid: line, column, message.
        Parse,
        // Any other failure the reader reports: line and message.
        Reader,
        // The reader ran out of memory.
        OutOfMemory,
        // The input file named in `detail` could not be opened.
        FileOpen,
        // The engine could not be loaded; `detail` says why.
        Unavailable
    };
    Kind kind = Kind::Reader;
    uint64_t line = 0;
    uint64_t column = 0;
    std::u16string message;
    std::string detail;
};

// One input: bytes in memory (valid for the whole call that takes the
// input) or, when a file name is given, the file of that name (ISO-8859-1,
// widened byte by byte).
struct XmlInput {
    std::string_view bytes;
    const char16_t* systemId = u"document";
    std::string fileName;
};

// Answers the schema a namespace is bound to, whatever location the input
// names for it: nothing is fetched from outside the program.
class XmlSchemaSource {
public:
    virtual ~XmlSchemaSource() = default;

    // The schema text for the namespace (read as ISO-8859-1, valid for the
    // life of the program), or false when there is none.
    virtual bool findSchema(std::u16string_view nameSpace, std::string_view& text) = 0;

protected:
    XmlSchemaSource() = default;
    XmlSchemaSource(const XmlSchemaSource&) = default;
    XmlSchemaSource& operator=(const XmlSchemaSource&) = default;
};

struct XmlReaderOptions {
    // Grammars loaded or met in a parse are kept for the next parses.
    bool cacheGrammars = false;
    // More entity expansions than this end the parse ("billion laughs").
    size_t entityExpansionLimit = 100;
};

// A namespace-aware SAX2 reader that never loads anything the input names
// (no external DTD, no default entity resolution). Every failure of the
// reader leaves as XmlEngineFailure; what a handler raises passes unchanged.
class XmlReader {
public:
    virtual ~XmlReader() = default;

    // Both stay the caller's; null removes them.
    virtual void setContentHandler(xercesc::ContentHandler* handler) = 0;
    virtual void setSchemaSource(XmlSchemaSource* source) = 0;
    // Schema validation with full checking, on or off.
    virtual void setValidation(bool on) = 0;

    virtual void parse(const XmlInput& input) = 0;
    // A parse step by step: the first step, then the next ones while they
    // answer true; parseReset ends a parse that is not through.
    virtual bool parseFirst(const XmlInput& input) = 0;
    virtual bool parseNext() = 0;
    virtual void parseReset() = 0;

    // Empties the grammar cache; loads a schema into it.
    virtual void resetCachedGrammarPool() = 0;
    virtual void loadSchema(const XmlInput& input) = 0;
    virtual bool hasGrammar(std::u16string_view nameSpace) = 0;
    // The external schema location: pairs of namespace and location.
    virtual std::u16string getExternalSchemaLocation() const = 0;
    virtual void setExternalSchemaLocation(std::u16string_view location) = 0;

protected:
    XmlReader() = default;
    XmlReader(const XmlReader&) = default;
    XmlReader& operator=(const XmlReader&) = default;
};

class XmlEngine {
public:
    virtual ~XmlEngine() = default;

    // The engine of the program: the one linked in, or else the module
    // "libzs_xmlengine.so" in the folder of the program or library that
    // holds this code, loaded at the first call. When it cannot be loaded,
    // every call raises XmlEngineFailure (Unavailable).
    static XmlEngine& get();
    // The module in that folder (a path ending in '/'), loaded now; raises
    // XmlEngineFailure (Unavailable) when it cannot be loaded.
    static XmlEngine& loadModule(const std::string& folder);

    // Raises XmlEngineFailure when the reader cannot be made.
    virtual std::unique_ptr<XmlReader> createReader(const XmlReaderOptions& options) = 0;

protected:
    XmlEngine() = default;
    XmlEngine(const XmlEngine&) = default;
    XmlEngine& operator=(const XmlEngine&) = default;
};

} // namespace Paymorph

// Defined only where the engine is linked in; the program then uses it
// instead of loading the module.
extern "C" Paymorph::XmlEngine* zsLinkedXmlEngine() __attribute__((weak));
// The module's one entry point.
extern "C" __attribute__((visibility("default"))) Paymorph::XmlEngine* zsXmlEngineModuleEntry();
