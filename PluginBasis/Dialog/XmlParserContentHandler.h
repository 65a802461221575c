#pragma once

#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "base/PaymorphString.h"
#include "xml/SaxElement.h"
#include "xml/StructuredSaxHandler.h"

#include <xercesc/sax2/ContentHandler.hpp>

#include <cstdint>

namespace ZeroradaRudazazUdozar {

class XmlElementHandler;

// The document handler of the shared element walk for the plug-in code's
// readers: it hands every rule call to the reader's element handler and
// reports walk errors as SecMsgToCardParseException.
class XmlElementDispatch {
public:
    explicit XmlElementDispatch(SecurityApi::HeapObjectPtr<XmlElementHandler> elementHandler);
    ~XmlElementDispatch();
    XmlElementDispatch(const XmlElementDispatch&) = delete;
    XmlElementDispatch& operator=(const XmlElementDispatch&) = delete;

    const Paymorph::GrammarRow* getRootGrammar() const;
    void dispatchElement(Paymorph::StructuredSaxHandler<XmlElementDispatch>& walk,
                         Paymorph::SaxElement& element);
    [[noreturn]] void raiseWalkError(Paymorph::SepaVariant variant,
                                     const Paymorph::PaymorphString& message);

private:
    SecurityApi::HeapObjectPtr<XmlElementHandler> elementHandler_;
};

using XmlStructuredHandler = Paymorph::StructuredSaxHandler<XmlElementDispatch>;

// The element rules of one kind of document (properties, secure-messaging
// answers). Grammar rows use the walk's kinds: Complex for a container whose
// rule opens the list of its children, Text and TextWithAttributes for
// elements whose rule receives their text (UTF-8) at the end.
class XmlElementHandler : public SecurityApi::HeapObject {
public:
    ~XmlElementHandler() override;

    // The list of the document element.
    virtual const Paymorph::GrammarRow* getRootGrammar() const = 0;
    // Runs the rule of a row: `callbackId` is the row's id; the walk's start
    // flag tells start from end, its text holds the collected text at the
    // end, and `element` carries the attributes at the start.
    virtual void handleElement(int32_t callbackId, XmlStructuredHandler& walk,
                               Paymorph::SaxElement& element) = 0;
};

// SAX content handler of the plug-in code's XML readers: feeds the element
// walk and collects the character data of the elements whose rule wants
// their text (nested elements included), each UTF-16 unit encoded as UTF-8
// by itself.
class XmlParserContentHandler : public SecurityApi::HeapObject, public xercesc::ContentHandler {
public:
    explicit XmlParserContentHandler(SecurityApi::HeapObjectPtr<XmlElementHandler> elementHandler);
    ~XmlParserContentHandler() override;

    void characters(const XMLCh* const chars, const XMLSize_t length) override;
    void startElement(const XMLCh* const uri, const XMLCh* const localname,
                      const XMLCh* const qname, const xercesc::Attributes& attrs) override;
    void endElement(const XMLCh* const uri, const XMLCh* const localname,
                    const XMLCh* const qname) override;

    void endDocument() override {}
    void ignorableWhitespace(const XMLCh* const, const XMLSize_t) override {}
    void processingInstruction(const XMLCh* const, const XMLCh* const) override {}
    void setDocumentLocator(const xercesc::Locator* const) override {}
    void startDocument() override {}
    void startPrefixMapping(const XMLCh* const, const XMLCh* const) override {}
    void endPrefixMapping(const XMLCh* const) override {}
    void skippedEntity(const XMLCh* const) override {}

private:
    XmlStructuredHandler structured_;
    Paymorph::SaxElement element_;
    int32_t skipDepth_ = 0;
    bool collecting_ = false;
    Paymorph::PaymorphString collected_;
};

} // namespace ZeroradaRudazazUdozar
