/*
 * Creates Xerces SAX2 readers behind the XmlReader interface and reports their failures as
 * XmlEngineFailure. A document is parsed in one call, or in steps: parseFirst starts, parseNext
 * goes on for as long as the last step returned true, and parseReset gives up early. Both ways
 * build an input source from the XmlInput, install the stored content handler on the Xerces reader
 * for the length of the parse, and run the Xerces call inside guarded. Schemas reach the reader
 * through the resolver during a parse, or through loadSchema ahead of it.
 */
#include "xml/XercesXmlEngine.h"

#include "xml/FileInputSource.h"
#include "xml/MemoryInputSource.h"
#include "xml/XercesErrorHandler.h"
#include "xml/XercesInitializer.h"
#include "xml/XercesSchemaResolver.h"

#include <xercesc/framework/XMLPScanToken.hpp>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/validators/common/Grammar.hpp>

#include <new>

namespace Paymorph {

using xercesc::XMLUni;

namespace {

// A string must not be built from a null pointer, so a message or property that Xerces does not
// have becomes an empty string.
std::u16string textOf(const XMLCh* text)
{
    return text != nullptr ? std::u16string(text) : std::u16string();
}

// Runs one call into the reader and turns what the reader raises into
// XmlEngineFailure; everything else (a handler's exception) passes as it is.
template <class Call> auto guarded(Call&& call) -> decltype(call())
{
    try {
        return call();
    } catch (const xercesc::OutOfMemoryException&) {
        XmlEngineFailure failure;
        failure.kind = XmlEngineFailure::Kind::OutOfMemory;
        throw failure;
    } catch (const xercesc::SAXParseException& e) {
        XmlEngineFailure failure;
        failure.kind = XmlEngineFailure::Kind::Parse;
        failure.line = static_cast<uint64_t>(e.getLineNumber());
        failure.column = static_cast<uint64_t>(e.getColumnNumber());
        failure.message = textOf(e.getMessage());
        throw failure;
    } catch (const xercesc::XMLException& e) {
        XmlEngineFailure failure;
        failure.kind = XmlEngineFailure::Kind::Reader;
        // This is the line in the Xerces sources where the exception was raised, not a position in
        // the input; a position comes only with the Parse kind.
        failure.line = static_cast<uint64_t>(e.getSrcLine());
        failure.message = textOf(e.getMessage());
        throw failure;
    }
}

// A file name wins over bytes when both are set; with neither, the result is an empty memory
// source. The memory source only refers to input.bytes, so they must stay valid while it is read.
std::unique_ptr<xercesc::InputSource> makeSource(const XmlInput& input)
{
    if (!input.fileName.empty()) {
        return std::make_unique<FileInputSource>(input.fileName);
    }
    return std::make_unique<MemoryInputSource>(input.bytes, input.systemId);
}

// Keeps a content handler installed on the reader for one parse, however it
// ends.
class InstalledContentHandler {
public:
    InstalledContentHandler(xercesc::SAX2XMLReader& reader, xercesc::ContentHandler* handler)
        : reader_(reader)
    {
        reader_.setContentHandler(handler);
    }
    ~InstalledContentHandler() { reader_.setContentHandler(nullptr); }
    InstalledContentHandler(const InstalledContentHandler&) = delete;
    InstalledContentHandler& operator=(const InstalledContentHandler&) = delete;

private:
    xercesc::SAX2XMLReader& reader_;
};

// One Xerces reader with the helpers it points to. The members token_ and source_ carry a
// progressive parse from one call to the next, so a reader runs one such parse at a time.
class XercesReader : public XmlReader {
public:
    explicit XercesReader(const XmlReaderOptions& options)
    {
        // Has to come first, because Xerces sets fgMemoryManager, used below, only when it is
        // initialised.
        XercesInitializer::ensureInitialized();
        // The factory makes the reader implementation; only it takes an
        // entity resolver that is told the namespace of a schema.
        reader_.reset(
            static_cast<xercesc::SAX2XMLReaderImpl*>(xercesc::XMLReaderFactory::createXMLReader(
                xercesc::XMLPlatformUtils::fgMemoryManager)));
        // Storing grammars and using stored ones are switched together: with cacheGrammars off, a
        // parse does neither.
        reader_->setFeature(XMLUni::fgXercesCacheGrammarFromParse, options.cacheGrammars);
        reader_->setFeature(XMLUni::fgXercesUseCachedGrammarInParse, options.cacheGrammars);
        // Nothing named by an input is ever fetched: what the resolver does
        // not answer is not loaded, external DTDs are not read, and entity
        // expansion is limited.
        reader_->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
        reader_->setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
        reader_->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
        securityManager_.setEntityExpansionLimit(options.entityExpansionLimit);
        reader_->setProperty(XMLUni::fgXercesSecurityManager, &securityManager_);
        reader_->setErrorHandler(&errorHandler_);
        reader_->setXMLEntityResolver(&resolver_);
        setValidation(false);
    }

    ~XercesReader() override { reader_.reset(); }
    XercesReader(const XercesReader&) = delete;
    XercesReader& operator=(const XercesReader&) = delete;

    // Only remembered here; the Xerces reader gets it at the next parse or parseFirst, so a change
    // during a progressive parse does not affect that parse.
    void setContentHandler(xercesc::ContentHandler* handler) override { handler_ = handler; }
    void setSchemaSource(XmlSchemaSource* source) override { resolver_.setSource(source); }

    // The three features move together, so validation here means schema validation with full
    // checking of the schemas. The constructor calls this with false, so a new reader does not
    // validate.
    void setValidation(bool on) override
    {
        guarded([&] {
            reader_->setFeature(XMLUni::fgSAX2CoreValidation, on);
            reader_->setFeature(XMLUni::fgXercesSchema, on);
            reader_->setFeature(XMLUni::fgXercesSchemaFullChecking, on);
        });
    }

    void parse(const XmlInput& input) override
    {
        guarded([&] {
            const InstalledContentHandler installed(*reader_, handler_);
            // The temporary source lives until the end of this statement, which covers the whole
            // parse.
            reader_->parse(*makeSource(input));
        });
    }

    bool parseFirst(const XmlInput& input) override
    {
        // The handler stays installed until the parse is through or reset.
        reader_->setContentHandler(handler_);
        return step([&] {
            // Kept in a member because later parseNext calls go on reading from this input. For
            // memory input the caller must keep the bytes valid until the parse is through or
            // reset.
            source_ = makeSource(input);
            return reader_->parseFirst(*source_, token_);
        });
    }

    bool parseNext() override
    {
        return step([&] { return reader_->parseNext(token_); });
    }

    void parseReset() override
    {
        // Removed before the reset, so the handler is gone even if the reset fails.
        reader_->setContentHandler(nullptr);
        guarded([&] { reader_->parseReset(token_); });
    }

    void resetCachedGrammarPool() override
    {
        guarded([&] { reader_->resetCachedGrammarPool(); });
    }

    void loadSchema(const XmlInput& input) override
    {
        guarded([&] {
            // The last argument puts the grammar into the reader's pool, where it stays until
            // resetCachedGrammarPool. No content handler is passed along for this load.
            reader_->loadGrammar(*makeSource(input), xercesc::Grammar::SchemaGrammarType, true);
        });
    }

    bool hasGrammar(std::u16string_view nameSpace) override
    {
        // Xerces expects a terminated string, which a view does not promise.
        const std::u16string text(nameSpace);
        return guarded([&] { return reader_->getGrammar(text.c_str()) != nullptr; });
    }

    std::u16string getExternalSchemaLocation() const override
    {
        return textOf(static_cast<const XMLCh*>(
            reader_->getProperty(XMLUni::fgXercesSchemaExternalSchemaLocation)));
    }

    void setExternalSchemaLocation(std::u16string_view location) override
    {
        // Gives the text a terminator, and a writable buffer because setProperty takes a pointer
        // to non-const.
        std::u16string value(location);
        // The reader keeps its own copy of the text.
        guarded([&] {
            reader_->setProperty(XMLUni::fgXercesSchemaExternalSchemaLocation, value.data());
        });
    }

private:
    // One step of a progressive parse; the handler goes when the parse is
    // through or has failed.
    template <class Call> bool step(Call&& call)
    {
        try {
            const bool more = guarded(call);
            if (!more) {
                reader_->setContentHandler(nullptr);
            }
            return more;
        } catch (...) {
            reader_->setContentHandler(nullptr);
            throw;
        }
    }

    xercesc::ContentHandler* handler_ = nullptr;
    XercesErrorHandler errorHandler_;
    XercesSchemaResolver resolver_;
    xercesc::SecurityManager securityManager_;
    xercesc::XMLPScanToken token_;
    std::unique_ptr<xercesc::InputSource> source_;
    // Last, so that it goes first: it refers to the members above.
    std::unique_ptr<xercesc::SAX2XMLReaderImpl> reader_;
};

} // namespace

XercesXmlEngine& XercesXmlEngine::instance()
{
    // Built on the first call; the language makes concurrent first calls wait for it.
    static XercesXmlEngine engine;
    return engine;
}

std::unique_ptr<XmlReader> XercesXmlEngine::createReader(const XmlReaderOptions& options)
{
    try {
        return guarded([&] { return std::make_unique<XercesReader>(options); });
    } catch (const std::bad_alloc&) {
        XmlEngineFailure failure;
        failure.kind = XmlEngineFailure::Kind::OutOfMemory;
        throw failure;
    }
}

} // namespace Paymorph
