#pragma once

#include "base/PaymorphString.h"
#include "xml/SaxElement.h"
#include "xml/XercesContentHandlerBase.h"
#include "xml/XmlConversions.h"

#include <cstdint>
#include <utility>

namespace Paymorph {

// The Xerces content handler that feeds a StructuredSaxHandler<X> (the
// template argument H) from the parser. It collects the character data of
// text elements whose rule wants it (nested elements included, as the
// parser delivers it, without trimming) and hands every start element also
// to the structured handler's delegate, when one is set.
template <class H> class SaxContentHandler : public XercesContentHandlerBase {
public:
    template <class... Args>
    explicit SaxContentHandler(Args&&... args)
        : structured(std::forward<Args>(args)...), element_(&latin1)
    {
    }

    void characters(const XMLCh* const chars, const XMLSize_t length) override
    {
        if (rawTextFlag_) {
            rawText_.append(toLatin1(chars, length));
        }
    }

    void startElement(const XMLCh* const uri, const XMLCh* const localname,
                      const XMLCh* const qname, const xercesc::Attributes& attrs) override
    {
        if (rawTextDepth_ > 0) {
            // Inside a text element whose characters are being collected.
            ++rawTextDepth_;
            return;
        }
        element_.set(localname, uri, &attrs);
        structured.textModeRequest = false;
        structured.onElement(false, element_, PaymorphString());
        setContinueFlag(structured.continueFlag);
        if (structured.delegate != nullptr) {
            structured.delegate->setPathPrefix(getFullPath());
            structured.delegate->startElement(uri, localname, qname, attrs);
        }
        if (structured.textModeRequest) {
            rawTextDepth_ = 1;
            rawTextFlag_ = true;
            rawText_.release();
        }
    }

    void endElement(const XMLCh* const uri, const XMLCh* const localname,
                    const XMLCh* const) override
    {
        element_.set(localname, uri, nullptr);
        if (rawTextDepth_ > 0) {
            --rawTextDepth_;
            if (rawTextDepth_ > 0) {
                return;
            }
        }
        structured.textModeRequest = false;
        if (rawTextFlag_) {
            rawTextFlag_ = false;
            structured.onElement(true, element_, rawText_);
            setContinueFlag(structured.continueFlag);
            rawText_.release();
        } else {
            structured.onElement(true, element_, PaymorphString());
            setContinueFlag(structured.continueFlag);
        }
    }

    void endDocument() override {}
    void ignorableWhitespace(const XMLCh* const, const XMLSize_t) override {}
    void processingInstruction(const XMLCh* const, const XMLCh* const) override {}
    void setDocumentLocator(const xercesc::Locator* const) override {}
    void startDocument() override {}
    void startPrefixMapping(const XMLCh* const, const XMLCh* const) override {}
    void endPrefixMapping(const XMLCh* const) override {}
    void skippedEntity(const XMLCh* const) override {}

    void setVariant(SepaVariant variant) override { structured.variant = variant; }
    PaymorphString getElementPath(int32_t fromDepth) override
    {
        return structured.getElementPath(fromDepth);
    }

    // Ready for a new document: collection state, walk state and grammar
    // stack back to the start.
    void reset()
    {
        rawTextDepth_ = 0;
        rawTextFlag_ = false;
        rawText_.release();
        structured.reset();
        setContinueFlag(structured.continueFlag);
    }

    H structured;

private:
    static PaymorphString latin1(const XMLCh* text) { return toLatin1(text); }

    SaxElement element_;
    int32_t rawTextDepth_ = 0;
    bool rawTextFlag_ = false;
    PaymorphString rawText_;
};

} // namespace Paymorph
