/*
 * Runs a stored XML document through a SAX reader into a handler supplied by the caller and turns
 * reader failures into one exception type with a readable message. A document has to be set before
 * parsing; the reader is created once, either ahead of time or on the first parse, and reused
 * afterwards. The handler is attached to the reader for a single parse only, so the reader keeps
 * no pointer to it between documents.
 */
#include "Signing/XmlParser.h"

#include "Common/Exceptions/EncodingException.h"
#include "Common/Exceptions/Raise.h"
#include "Signing/SecMsgToCardParseException.h"
#include "Signing/XmlStringUtils.h"

#include <new>
#include <string>

namespace ZeroradaRudazazUdozar {

using Paymorph::PaymorphString;
using Paymorph::XmlEngineFailure;

namespace {

constexpr SecurityApi::ErrorSource kSourceFile{"PluginBasis/XmlParser"};

// Removes the caller's content handler from the reader however parse ends.
class ContentHandlerInstallation {
public:
    ContentHandlerInstallation(Paymorph::XmlReader& reader, xercesc::ContentHandler& handler)
        : reader_(reader)
    {
        reader_.setContentHandler(&handler);
    }
    ~ContentHandlerInstallation() { reader_.setContentHandler(nullptr); }
    // A copy would detach the handler when destroyed, while the original still needs it attached.
    ContentHandlerInstallation(const ContentHandlerInstallation&) = delete;
    ContentHandlerInstallation& operator=(const ContentHandlerInstallation&) = delete;

private:
    Paymorph::XmlReader& reader_;
};

[[noreturn]] void raiseParseError(const PaymorphString& message)
{
    SecurityApi::raise<SecMsgToCardParseException>(kSourceFile, std::string(message.view()));
}

// The reader's failure as the parser reports it.
[[noreturn]] void raiseFailure(const XmlEngineFailure& failure)
{
    PaymorphString message;
    switch (failure.kind) {
    case XmlEngineFailure::Kind::OutOfMemory:
        // Lack of memory stays a std::bad_alloc, so callers can tell it from a bad document.
        throw std::bad_alloc();
    case XmlEngineFailure::Kind::Unavailable:
    case XmlEngineFailure::Kind::FileOpen:
        // These failures have no position in a document, so the detail text alone forms the
        // message.
        message.append(failure.detail.c_str());
        raiseParseError(message);
    case XmlEngineFailure::Kind::Parse:
        // Xerces quotes offending input in its message (an invalid byte
        // among it), so the message is converted leniently: a strict
        // conversion would fail and lose the position of the error.
        message.append("Parse error on line ");
        XmlStringUtils::toString(message, failure.line);
        message.append(" column ");
        XmlStringUtils::toString(message, failure.column);
        break;
    case XmlEngineFailure::Kind::Reader:
        message.append("Parse error on line ");
        XmlStringUtils::toString(message, failure.line);
        break;
    }
    message.append(": ").append(XmlStringUtils::toIso88591Lenient(failure.message.c_str()));
    raiseParseError(message);
}

} // namespace

SecurityApi::HeapObjectPtr<XmlParser> XmlParser::create()
{
    return SecurityApi::HeapObjectPtr<XmlParser>(new XmlParser());
}

XmlParser::XmlParser() = default;

XmlParser::~XmlParser() = default;

void XmlParser::setDocument(const PaymorphString& document)
{
    document_ = document;
}

void XmlParser::makeReader()
{
    // An existing reader is kept. If createReader throws, reader_ stays empty and the next call
    // starts afresh, which prepare relies on.
    if (!reader_) {
        Paymorph::XmlReaderOptions options;
        options.cacheGrammars = false;
        options.entityExpansionLimit = kEntityExpansionLimit;
        reader_ = Paymorph::XmlEngine::get().createReader(options);
    }
}

void XmlParser::prepare() noexcept
{
    try {
        makeReader();
    } catch (...) {
        // The first parse tries again and reports what failed.
    }
}

void XmlParser::parse(xercesc::ContentHandler& handler)
{
    try {
        makeReader();
        // Declared inside the try block so that unwinding detaches the handler before a catch
        // clause below runs.
        ContentHandlerInstallation installation(*reader_, handler);
        Paymorph::XmlInput input;
        // The input only views the bytes of document_, so a handler must not call setDocument
        // while the parse is running.
        input.bytes = document_.view();
        reader_->parse(input);
    } catch (const XmlEngineFailure& failure) {
        raiseFailure(failure);
    } catch (const EncodingException& e) {
        // This exception supplies a line but no column. XmlStringUtils::toIso88591 raises the same
        // type, so a handler that converts text with it can end up here.
        PaymorphString message("Parse error on line ");
        XmlStringUtils::toString(message, static_cast<uint64_t>(e.getLine()));
        message.append(": ").append(e.getMessage().c_str());
        raiseParseError(message);
    }
}

} // namespace ZeroradaRudazazUdozar
