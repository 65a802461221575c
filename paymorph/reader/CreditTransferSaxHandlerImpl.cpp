/*
 * Wraps three nested handlers as one reader: the innermost builds the document, and the methods
 * here reach through the layers to set it up, empty it or reset it.
 */
#include "reader/CreditTransferSaxHandlerImpl.h"

#include "base/OutOfMemoryException.h"

#include <new>
#include <utility>

namespace Paymorph {

PaymorphObjectPtr<CreditTransferSaxHandler> CreditTransferSaxHandler::create()
{
    try {
        // The constructor runs inside the try block too, so a std::bad_alloc from a member also
        // becomes the library's exception.
        return PaymorphObjectPtr<CreditTransferSaxHandler>(new CreditTransferSaxHandlerImpl());
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryException();
    }
}

CreditTransferSaxHandlerImpl::~CreditTransferSaxHandlerImpl() = default;

void CreditTransferSaxHandlerImpl::setVariant(int32_t variant)
{
    contentHandler_.setVariant(static_cast<SepaVariant>(variant));
}

XercesContentHandlerBase* CreditTransferSaxHandlerImpl::getContentHandler()
{
    return &contentHandler_;
}

PaymorphObjectPtr<CreditTransferDocument> CreditTransferSaxHandlerImpl::takeDocument()
{
    PaymorphObjectPtr<CreditTransferDocument> document =
        std::move(contentHandler_.structured.handler.document);
    // Dropping the delegate and raising the continue flag on both layers lets the same reader go
    // on with the stream.
    contentHandler_.structured.delegate = nullptr;
    contentHandler_.structured.continueFlag = true;
    contentHandler_.setContinueFlag(true);
    return document;
}

void CreditTransferSaxHandlerImpl::setFollowOnHandler(XercesContentHandlerBase* handler)
{
    contentHandler_.structured.handler.followOnHandler = handler;
}

void CreditTransferSaxHandlerImpl::reset()
{
    contentHandler_.reset();
}

} // namespace Paymorph
