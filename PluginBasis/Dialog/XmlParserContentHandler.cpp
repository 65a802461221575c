/*
 * Feeds Xerces SAX events into the shared element walk, which calls the reader's rules through
 * XmlElementDispatch. A rule is run at an element's start and again at its end. If the start asks
 * for text, the handler gathers characters until the matching end tag and passes them along there;
 * elements nested inside do not reach the walk. skipDepth_ counts the open elements of such a
 * stretch, and collecting_ marks it.
 */
#include "Dialog/XmlParserContentHandler.h"

#include "Common/Exceptions/Raise.h"
#include "Signing/SecMsgToCardParseException.h"
#include "Signing/XmlStringUtils.h"

#include <string>
#include <utility>

namespace ZeroradaRudazazUdozar {

namespace {
constexpr SecurityApi::ErrorSource kSource{"PluginBasis/XmlParserContentHandler"};
} // namespace

namespace {

Paymorph::PaymorphString utf8Name(const XMLCh* text)
{
    return XmlStringUtils::utf16ToUtf8(text);
}

} // namespace

XmlElementDispatch::XmlElementDispatch(SecurityApi::HeapObjectPtr<XmlElementHandler> elementHandler)
    : elementHandler_(std::move(elementHandler))
{
}

XmlElementDispatch::~XmlElementDispatch() = default;

const Paymorph::GrammarRow* XmlElementDispatch::getRootGrammar() const
{
    return elementHandler_->getRootGrammar();
}

void XmlElementDispatch::dispatchElement(XmlStructuredHandler& walk, Paymorph::SaxElement& element)
{
    elementHandler_->handleElement(walk.currentElementId(), walk, element);
}

void XmlElementDispatch::raiseWalkError(Paymorph::SepaVariant,
                                        const Paymorph::PaymorphString& message)
{
    SecurityApi::raise<SecMsgToCardParseException>(kSource, std::string(message.view()));
}

XmlElementHandler::~XmlElementHandler() = default;

XmlParserContentHandler::XmlParserContentHandler(
    SecurityApi::HeapObjectPtr<XmlElementHandler> elementHandler)
    : structured_(std::move(elementHandler)), element_(&utf8Name)
{
}

XmlParserContentHandler::~XmlParserContentHandler() = default;

void XmlParserContentHandler::characters(const XMLCh* const chars, const XMLSize_t length)
{
    if (collecting_) {
        collected_.append(XmlStringUtils::utf16ToUtf8(chars, length));
    }
}

void XmlParserContentHandler::startElement(const XMLCh* const uri, const XMLCh* const localname,
                                           const XMLCh* const, const xercesc::Attributes& attrs)
{
    if (skipDepth_ > 0) {
        ++skipDepth_; // inside an element whose text is collected
        return;
    }
    element_.set(localname, uri, &attrs);
    // Cleared before each start, because a request left from an earlier element would make this
    // one collect text as well.
    structured_.textModeRequest = false;
    structured_.onElement(false, element_, Paymorph::PaymorphString());
    if (structured_.textModeRequest) {
        // The element itself counts as level one, so its own end tag brings the depth back to
        // zero.
        skipDepth_ = 1;
        collecting_ = true;
        collected_.release();
    }
}

void XmlParserContentHandler::endElement(const XMLCh* const uri, const XMLCh* const localname,
                                         const XMLCh* const)
{
    element_.set(localname, uri, nullptr);
    if (skipDepth_ > 0) {
        // For <a>x<b>y</b></a> with text wanted for a, the depth goes 1, 2, 1, 0. The end of b
        // returns early, and the end of a delivers "xy".
        --skipDepth_;
        if (skipDepth_ > 0) {
            return;
        }
    }
    if (collecting_) {
        // Collecting ends before the rule runs, and the text is released after it, since the rule
        // still reads it.
        collecting_ = false;
        structured_.onElement(true, element_, collected_);
        collected_.release();
    } else {
        structured_.onElement(true, element_, Paymorph::PaymorphString());
    }
}

} // namespace ZeroradaRudazazUdozar
