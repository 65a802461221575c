#pragma once

#include "base/PaymorphArray.h"
#include "base/PaymorphString.h"
#include "xml/XercesContentHandlerBase.h"

#include <cstdint>

namespace Paymorph {

// A content handler that only tracks where the reader is, for the paths of
// error messages. Repeated siblings are numbered within an unbroken run of
// the same name and namespace: the third of three reads "[3]", the first has
// no index.
class XercesContentHandler : public XercesContentHandlerBase {
public:
    XercesContentHandler() = default;

    void characters(const XMLCh* const chars, const XMLSize_t length) override;
    void endDocument() override;
    void endElement(const XMLCh* const uri, const XMLCh* const localname,
                    const XMLCh* const qname) override;
    void ignorableWhitespace(const XMLCh* const chars, const XMLSize_t length) override;
    void processingInstruction(const XMLCh* const target, const XMLCh* const data) override;
    void setDocumentLocator(const xercesc::Locator* const locator) override;
    void startDocument() override;
    void startElement(const XMLCh* const uri, const XMLCh* const localname,
                      const XMLCh* const qname, const xercesc::Attributes& attrs) override;
    void startPrefixMapping(const XMLCh* const prefix, const XMLCh* const uri) override;
    void endPrefixMapping(const XMLCh* const prefix) override;
    void skippedEntity(const XMLCh* const name) override;

    void setVariant(SepaVariant variant) override;
    // "/" when no element is open; "" when fromDepth is at or beyond the
    // depth; otherwise "/name" per open element from that depth on, with
    // "[n]" for the second and later sibling of a run.
    PaymorphString getElementPath(int32_t fromDepth) override;

    // Forgets every open and ended element.
    void reset();

private:
    struct ElementRecord {
        PaymorphString localName;
        PaymorphString uri;
        uint32_t index = 0;
    };

    PaymorphArray<ElementRecord> stack_;
    ElementRecord lastEnded_;
};

} // namespace Paymorph
