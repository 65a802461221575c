/*
 * Turns the server's XML into a document object by a table-driven walk. Each table lists the
 * children allowed at one level and ties them to a rule number, which handleElement receives when
 * such an element is met. A rule for a complex element creates or marks its object and pushes the
 * table for its children; a rule for a text element stores the text. The static parse methods set
 * up the handlers, run the parser and hand back the document built on the way.
 */
#include "CardModes/SecMsgToCardXmlHandler.h"

#include "Core/Tools.h"
#include "Signing/XmlStringUtils.h"

#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/util/XMLString.hpp>

namespace ZeroradaRudazazUdozar {

using Paymorph::GrammarRow;

namespace {

// Each element has its own number, even where names repeat: "message" occurs under both command
// and error, and the number tells handleElement which object gets the text.
enum : int32_t {
    kRootRule = 2,
    kModeRule = 3,
    kCommandRule = 4,
    kCommandMessageRule = 5,
    kBodyRule = 6,
    kErrorRule = 7,
    kErrorCodeRule = 8,
    kErrorMessageRule = 9,
};

constexpr GrammarRow kDocument[] = {
    {Paymorph::Complex, 1, 1, "secMsgToCard", kRootRule},
    {Paymorph::EndOfList, 0, 0, nullptr, 0},
};

// The two numbers in a row are the least and greatest count of the element, with -1 for no upper
// limit. So mode must occur exactly once, while command and error may be missing.
constexpr GrammarRow kSecMsgToCard[] = {
    {Paymorph::Text, 1, 1, "mode", kModeRule},
    {Paymorph::Complex, 0, -1, "command", kCommandRule},
    {Paymorph::Complex, 0, 1, "error", kErrorRule},
    {Paymorph::EndOfList, 0, 0, nullptr, 0},
};

constexpr GrammarRow kCommand[] = {
    {Paymorph::Text, 1, 1, "message", kCommandMessageRule},
    {Paymorph::Text, 1, 1, "body", kBodyRule},
    {Paymorph::EndOfList, 0, 0, nullptr, 0},
};

constexpr GrammarRow kError[] = {
    {Paymorph::Text, 1, 1, "code", kErrorCodeRule},
    {Paymorph::Text, 1, 1, "message", kErrorMessageRule},
    {Paymorph::EndOfList, 0, 0, nullptr, 0},
};

// The value of the attribute "ref" (UTF-8); empty when it is absent.
std::string refAttribute(const Paymorph::SaxElement& element)
{
    // Without an attribute list the command simply has an empty reference; a missing "ref" is no
    // error here.
    const xercesc::Attributes* attributes = element.getAttributes();
    if (attributes == nullptr) {
        return std::string();
    }
    for (XMLSize_t i = 0; i < attributes->getLength(); ++i) {
        if (xercesc::XMLString::equals(attributes->getLocalName(i), u"ref")) {
            return std::string(XmlStringUtils::utf16ToUtf8(attributes->getValue(i)).view());
        }
    }
    return std::string();
}

} // namespace

SecMsgToCardXmlHandler::SecMsgToCardXmlHandler() = default;

SecMsgToCardXmlHandler::~SecMsgToCardXmlHandler() = default;

const GrammarRow* SecMsgToCardXmlHandler::getRootGrammar() const
{
    return kDocument;
}

void SecMsgToCardXmlHandler::handleElement(int32_t callbackId, XmlStructuredHandler& walk,
                                           Paymorph::SaxElement& element)
{
    const std::string text(walk.getText().view());
    switch (callbackId) {
    case kRootRule:
        // The document must exist before the children are walked, because the other rules use
        // document_ without a null test. The root row in kDocument ensures that this rule comes
        // first.
        document_ = SecurityApi::makeHeapObject<SecMsgToCardDocument>();
        walk.pushGrammar(kSecMsgToCard);
        break;
    case kModeRule:
        document_->setMode(text);
        break;
    case kCommandRule:
        // From here on command_ is the newest command, and the message and body rules fill that
        // one. The next command element replaces the pointer, while the document keeps the earlier
        // command.
        command_ = document_->addCommand();
        command_->setRef(refAttribute(element));
        walk.pushGrammar(kCommand);
        break;
    case kCommandMessageRule:
        command_->setMessage(text);
        break;
    case kBodyRule:
        // The body arrives as Base64 text and is stored as raw bytes, the form the command checker
        // examines.
        command_->setCommand(Tools::base64ToByteArray(text));
        break;
    case kErrorRule:
        // The element's presence alone marks the document as an error document, even if its code
        // and message are empty.
        document_->setHasError(true);
        walk.pushGrammar(kError);
        break;
    case kErrorCodeRule:
        document_->setErrorCode(text);
        break;
    case kErrorMessageRule:
        document_->setErrorMessage(text);
        break;
    default:
        break;
    }
}

SecurityApi::HeapObjectPtr<SecMsgToCardDocument>
SecMsgToCardXmlHandler::parse(const Paymorph::PaymorphString& text)
{
    // The temporary parser lives until the full expression ends, which covers the whole parse.
    return parse(*XmlParser::create(), text);
}

SecurityApi::HeapObjectPtr<SecMsgToCardDocument>
SecMsgToCardXmlHandler::parse(XmlParser& parser, const Paymorph::PaymorphString& text)
{
    // A fresh handler for each call keeps state of an earlier document out of this one, even when
    // the parser is reused. The parser must be given the text before parse runs.
    auto elementHandler = SecurityApi::makeHeapObject<SecMsgToCardXmlHandler>();
    auto contentHandler = SecurityApi::makeHeapObject<XmlParserContentHandler>(elementHandler);
    parser.setDocument(text);
    parser.parse(*contentHandler);
    return elementHandler->getDocument();
}

} // namespace ZeroradaRudazazUdozar
