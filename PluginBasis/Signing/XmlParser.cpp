#include "Signing/XmlParser.h"

#include "Common/Exceptions/EncodingException.h"
#include "Common/Exceptions/Raise.h"
#include "Signing/SecMsgToCardParseException.h"
#include "Signing/XmlStringUtils.h"
#include "xml/XercesInitializer.h"

#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/sax/InputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/BinMemInputStream.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <string>

namespace ZeroradaRudazazUdozar {

using Paymorph::PaymorphString;
using xercesc::XMLUni;

namespace {

constexpr SecurityApi::ErrorSource kSourceFile{"PluginBasis/XmlParser"};

// Serves the document bytes in place, without copying them.
class MemoryInputSource : public xercesc::InputSource {
public:
    MemoryInputSource(const XMLCh* systemId, const PaymorphString& document)
        : InputSource(systemId), document_(document)
    {
    }

    xercesc::BinInputStream* makeStream() const override
    {
        return new xercesc::BinMemInputStream(reinterpret_cast<const XMLByte*>(document_.c_str()),
                                              static_cast<XMLSize_t>(document_.length()),
                                              xercesc::BinMemInputStream::BufOpt_Reference);
    }

private:
    PaymorphString document_;
};

// Removes the caller's content handler from the reader however parse ends.
class ContentHandlerInstallation {
public:
    ContentHandlerInstallation(xercesc::SAX2XMLReader& reader, xercesc::ContentHandler& handler)
        : reader_(reader)
    {
        reader_.setContentHandler(&handler);
    }
    ~ContentHandlerInstallation() { reader_.setContentHandler(nullptr); }
    ContentHandlerInstallation(const ContentHandlerInstallation&) = delete;
    ContentHandlerInstallation& operator=(const ContentHandlerInstallation&) = delete;

private:
    xercesc::SAX2XMLReader& reader_;
};

[[noreturn]] void raiseParseError(const PaymorphString& message)
{
    SecurityApi::raise<SecMsgToCardParseException>(kSourceFile, std::string(message.view()));
}

} // namespace

SecurityApi::HeapObjectPtr<XmlParser> XmlParser::create()
{
    return SecurityApi::HeapObjectPtr<XmlParser>(new XmlParser());
}

XmlParser::XmlParser()
{
    Paymorph::XercesInitializer::ensureInitialized();
    reader_.reset(
        xercesc::XMLReaderFactory::createXMLReader(xercesc::XMLPlatformUtils::fgMemoryManager));
    reader_->setFeature(XMLUni::fgXercesCacheGrammarFromParse, false);
    reader_->setFeature(XMLUni::fgXercesUseCachedGrammarInParse, false);
    reader_->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
    reader_->setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
    reader_->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
    errorHandler_ = SecurityApi::makeHeapObject<XmlParserErrorHandler>();
    reader_->setErrorHandler(errorHandler_.get());
    reader_->setFeature(XMLUni::fgSAX2CoreValidation, false);
    reader_->setFeature(XMLUni::fgXercesSchema, false);
    reader_->setFeature(XMLUni::fgXercesSchemaFullChecking, false);
    // Entity expansion beyond the limit is a fatal error ("billion laughs").
    securityManager_ = std::make_unique<xercesc::SecurityManager>();
    securityManager_->setEntityExpansionLimit(kEntityExpansionLimit);
    reader_->setProperty(XMLUni::fgXercesSecurityManager, securityManager_.get());
}

XmlParser::~XmlParser()
{
    reader_.reset(); // before the error handler and the security manager it refers to
}

void XmlParser::setDocument(const PaymorphString& document)
{
    document_ = document;
}

void XmlParser::parse(xercesc::ContentHandler& handler)
{
    static const XMLCh kSystemId[] = u"document";
    errorHandler_->resetErrors();
    ContentHandlerInstallation installation(*reader_, handler);
    try {
        const MemoryInputSource source(kSystemId, document_);
        reader_->parse(source);
    } catch (const xercesc::SAXParseException& e) {
        // Xerces quotes offending input in its message (an invalid byte
        // among it), so the message is converted leniently: a strict
        // conversion would fail and lose the position of the error.
        PaymorphString message("Parse error on line ");
        XmlStringUtils::toString(message, e.getLineNumber());
        message.append(" column ");
        XmlStringUtils::toString(message, e.getColumnNumber());
        message.append(": ").append(XmlStringUtils::toIso88591Lenient(e.getMessage()));
        raiseParseError(message);
    } catch (const xercesc::OutOfMemoryException&) {
        throw;
    } catch (const xercesc::XMLException& e) {
        PaymorphString message("Parse error on line ");
        XmlStringUtils::toString(message, e.getSrcLine());
        message.append(": ").append(XmlStringUtils::toIso88591Lenient(e.getMessage()));
        raiseParseError(message);
    } catch (const EncodingException& e) {
        PaymorphString message("Parse error on line ");
        XmlStringUtils::toString(message, static_cast<uint64_t>(e.getLine()));
        message.append(": ").append(e.getMessage().c_str());
        raiseParseError(message);
    }
}

} // namespace ZeroradaRudazazUdozar
