#pragma once

#include "base/HeapObject.h"
#include "base/NonCopyable.h"
#include "base/PaymorphObjectPtr.h"
#include "base/PaymorphString.h"
#include "xml/SepaContainerHeader.h"

#include <cstdint>

namespace Paymorph {

class XercesContentHandlerBase;

// Reads the frame of a conxml container: header, message elements with
// their hash value and algorithm. The pre-parse uses it to learn the kind of
// message a container holds; in full mode it hands each message's Document to
// a nested handler.
class SepaContainerSaxHandler : public HeapObject {
public:
    // A new reader: variant VARIANT_UNKNOWN, container type 9, no header,
    // pre-parse mode off.
    static PaymorphObjectPtr<SepaContainerSaxHandler> create();

    virtual void setVariant(int32_t variant) = 0;
    virtual int32_t getVariant() const = 0;
    // The handler that reads each message's Document (not owned); it
    // receives the container's variant.
    virtual void setNestedHandler(XercesContentHandlerBase* handler) = 0;
    // The content handler the parser feeds (owned by the reader).
    virtual XercesContentHandlerBase* getContentHandler() = 0;
    virtual void setPreParseMode(bool on) = 0;
    virtual bool isAtDocument() const = 0;
    // Ready for the next message: document not reached, no delegate, hash
    // texts empty, container type 9, continue flag set.
    virtual void nextMessage() = 0;
    virtual PaymorphString getNamespace() const = 0;
    // 0 credit transfers (MsgPain001), 1 direct debits (MsgPain008), 2
    // status reports (MsgPain002), 9 no message element seen.
    virtual int32_t getContainerType() const = 0;
    // Hands out the header and forgets it.
    virtual PaymorphObjectPtr<SepaContainerHeader> takeHeader() = 0;
    virtual PaymorphString getHashValue() const = 0;
    virtual PaymorphString getHashAlgorithm() const = 0;

protected:
    SepaContainerSaxHandler() = default;
};

} // namespace Paymorph
