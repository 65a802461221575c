/*
 * Keeps the whole reading state in one nested handler object held by value. The pointer from
 * getContentHandler() therefore points into the reader and must not outlive it.
 */
#pragma once

#include "reader/CreditTransferSaxHandler.h"
#include "reader/CreditTransferXmlHandler.h"
#include "xml/SaxContentHandler.h"
#include "xml/StructuredSaxHandler.h"

namespace Paymorph {

class CreditTransferSaxHandlerImpl : public CreditTransferSaxHandler {
public:
    CreditTransferSaxHandlerImpl() = default;
    ~CreditTransferSaxHandlerImpl() override;

    void setVariant(int32_t variant) override;
    XercesContentHandlerBase* getContentHandler() override;
    PaymorphObjectPtr<CreditTransferDocument> takeDocument() override;
    void setFollowOnHandler(XercesContentHandlerBase* handler) override;
    void reset() override;

    // Gives a read-only view of the live state, not a snapshot, so it changes as parsing goes on.
    const SaxContentHandler<StructuredSaxHandler<CreditTransferXmlHandler>>& state() const noexcept
    {
        return contentHandler_;
    }

private:
    SaxContentHandler<StructuredSaxHandler<CreditTransferXmlHandler>> contentHandler_;
};

} // namespace Paymorph
