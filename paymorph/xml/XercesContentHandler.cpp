/*
 * Keeps a stack of the open elements, from which an error message can name its place in the
 * document. startElement pushes a record and endElement pops it into lastEnded_, which the next
 * startElement compares with to number a repeated sibling. The other events leave both untouched.
 */
#include "xml/XercesContentHandler.h"

#include "xml/XmlConversions.h"

namespace Paymorph {

void XercesContentHandler::characters(const XMLCh* const, const XMLSize_t) {}
void XercesContentHandler::endDocument() {}
void XercesContentHandler::ignorableWhitespace(const XMLCh* const, const XMLSize_t) {}
void XercesContentHandler::processingInstruction(const XMLCh* const, const XMLCh* const) {}
void XercesContentHandler::setDocumentLocator(const xercesc::Locator* const) {}
void XercesContentHandler::startDocument() {}
void XercesContentHandler::startPrefixMapping(const XMLCh* const, const XMLCh* const) {}
void XercesContentHandler::endPrefixMapping(const XMLCh* const) {}
void XercesContentHandler::skippedEntity(const XMLCh* const) {}
void XercesContentHandler::setVariant(SepaVariant) {}

void XercesContentHandler::startElement(const XMLCh* const uri, const XMLCh* const localname,
                                        const XMLCh* const, const xercesc::Attributes&)
{
    ElementRecord record;
    record.localName = toLatin1(localname);
    record.uri = toLatin1(uri);
    record.index = 1;
    // After two ended siblings b the record holds index 2, so a third b gets 3. An index of 0
    // marks a record with no ended element.
    if (lastEnded_.localName.equals(record.localName) && lastEnded_.uri.equals(record.uri) &&
        lastEnded_.index > 0) {
        record.index = lastEnded_.index + 1;
    }
    stack_.add(record);
    // Cleared so that the first child is not counted as a sibling of an element that ended before
    // its parent began.
    lastEnded_ = ElementRecord();
}

void XercesContentHandler::endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const)
{
    if (stack_.getCount() > 0) {
        lastEnded_ = stack_[stack_.getCount() - 1];
        stack_.removeAt(stack_.getCount() - 1);
    }
}

PaymorphString XercesContentHandler::getElementPath(int32_t fromDepth)
{
    if (stack_.getCount() == 0) {
        return PaymorphString("/");
    }
    PaymorphString path;
    // A negative depth counts as 0.
    for (int32_t i = fromDepth < 0 ? 0 : fromDepth; i < stack_.getCount(); ++i) {
        path.appendChar('/').append(stack_[i].localName);
        if (stack_[i].index >= 2) {
            path.appendChar('[').appendUnsigned(stack_[i].index).appendChar(']');
        }
    }
    return path;
}

void XercesContentHandler::reset()
{
    stack_.clear();
    lastEnded_ = ElementRecord();
}

} // namespace Paymorph
