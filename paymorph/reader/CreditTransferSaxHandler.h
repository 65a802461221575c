#pragma once

#include "base/HeapObject.h"
#include "base/PaymorphObjectPtr.h"
#include "model/CreditTransferDocument.h"

#include <cstdint>

namespace Paymorph {

class XercesContentHandlerBase;

// Reads one pain.001 document into a CreditTransferDocument: the parser feeds
// its content handler, and the finished document is taken from it.
class CreditTransferSaxHandler : public HeapObject {
public:
    // A new reader: variant VARIANT_UNKNOWN, no document, the root grammar
    // ready.
    static PaymorphObjectPtr<CreditTransferSaxHandler> create();

    virtual void setVariant(int32_t variant) = 0;
    // The content handler the parser feeds (owned by the reader).
    virtual XercesContentHandlerBase* getContentHandler() = 0;
    // Hands out the document (null when no message root has started) and
    // forgets it; the reader may then go on with the rest of a stream.
    virtual PaymorphObjectPtr<CreditTransferDocument> takeDocument() = 0;
    // The handler that receives the start elements after the document
    // (not owned).
    virtual void setFollowOnHandler(XercesContentHandlerBase* handler) = 0;
    // Back to the root grammar; variant and document stay.
    virtual void reset() = 0;

protected:
    CreditTransferSaxHandler() = default;
};

} // namespace Paymorph
