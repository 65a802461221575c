/*
 * Binds the direct-debit element rules to the generic SAX machinery and offers the result through
 * the abstract reader interface.
 */
#pragma once

#include "reader/DirectDebitSaxHandler.h"
#include "reader/DirectDebitXmlHandler.h"
#include "xml/SaxContentHandler.h"
#include "xml/StructuredSaxHandler.h"

namespace Paymorph {

class DirectDebitSaxHandlerImpl : public DirectDebitSaxHandler {
public:
    DirectDebitSaxHandlerImpl() = default;
    ~DirectDebitSaxHandlerImpl() override;

    void setVariant(int32_t variant) override;
    XercesContentHandlerBase* getContentHandler() override;
    PaymorphObjectPtr<DirectDebitDocument> takeDocument() override;
    void setFollowOnHandler(XercesContentHandlerBase* handler) override;
    void reset() override;

    const SaxContentHandler<StructuredSaxHandler<DirectDebitXmlHandler>>& state() const noexcept
    {
        return contentHandler_;
    }

private:
    // Held by value, so the pointers and references given out by getContentHandler and state are
    // valid only while this object lives.
    SaxContentHandler<StructuredSaxHandler<DirectDebitXmlHandler>> contentHandler_;
};

} // namespace Paymorph
