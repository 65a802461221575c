#pragma once

#include "CardModes/SecMsgToCardDocument.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Dialog/XmlParserContentHandler.h"
#include "Signing/XmlParser.h"
#include "base/PaymorphString.h"

#include <string>

namespace ZeroradaRudazazUdozar {

// Element rules of the bank server's secMsgToCard documents: the mode,
// then any number of commands (message, Base64 body), then at most one
// error (code, message). Texts stay UTF-8.
class SecMsgToCardXmlHandler : public XmlElementHandler {
public:
    SecMsgToCardXmlHandler();
    ~SecMsgToCardXmlHandler() override;

    const Paymorph::GrammarRow* getRootGrammar() const override;
    void handleElement(int32_t callbackId, XmlStructuredHandler& walk,
                       Paymorph::SaxElement& element) override;

    // The document read; null until its root element has started.
    SecurityApi::HeapObjectPtr<SecMsgToCardDocument> getDocument() const { return document_; }

    // Reads a whole document through the plug-in core's XML parser; every
    // format error leaves as SecMsgToCardParseException.
    static SecurityApi::HeapObjectPtr<SecMsgToCardDocument>
    parse(const Paymorph::PaymorphString& text);
    // The same through a parser of the caller's, which keeps its reader
    // from one document to the next.
    static SecurityApi::HeapObjectPtr<SecMsgToCardDocument>
    parse(XmlParser& parser, const Paymorph::PaymorphString& text);

private:
    SecurityApi::HeapObjectPtr<SecMsgToCardDocument> document_;
    SecurityApi::HeapObjectPtr<SecMsgToCardCommand> command_;
};

} // namespace ZeroradaRudazazUdozar
