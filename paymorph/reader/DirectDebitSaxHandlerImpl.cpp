/*
 * Puts the direct-debit reader behind the abstract DirectDebitSaxHandler interface by forwarding
 * each call to one embedded content handler, from which takeDocument hands over the finished
 * document.
 */
#include "reader/DirectDebitSaxHandlerImpl.h"

#include "base/OutOfMemoryException.h"

#include <new>
#include <utility>

namespace Paymorph {

PaymorphObjectPtr<DirectDebitSaxHandler> DirectDebitSaxHandler::create()
{
    // Callers see the library's own OutOfMemoryException when allocation fails, not the standard
    // one.
    try {
        return PaymorphObjectPtr<DirectDebitSaxHandler>(new DirectDebitSaxHandlerImpl());
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryException();
    }
}

DirectDebitSaxHandlerImpl::~DirectDebitSaxHandlerImpl() = default;

void DirectDebitSaxHandlerImpl::setVariant(int32_t variant)
{
    contentHandler_.setVariant(static_cast<SepaVariant>(variant));
}

XercesContentHandlerBase* DirectDebitSaxHandlerImpl::getContentHandler()
{
    return &contentHandler_;
}

PaymorphObjectPtr<DirectDebitDocument> DirectDebitSaxHandlerImpl::takeDocument()
{
    PaymorphObjectPtr<DirectDebitDocument> document =
        std::move(contentHandler_.structured.handler.document);
    // Dropping the delegate and raising both continue flags, the inner walk's and the outer
    // handler's, undoes a stopped or delegated walk.
    contentHandler_.structured.delegate = nullptr;
    contentHandler_.structured.continueFlag = true;
    contentHandler_.setContinueFlag(true);
    return document;
}

void DirectDebitSaxHandlerImpl::setFollowOnHandler(XercesContentHandlerBase* handler)
{
    contentHandler_.structured.handler.followOnHandler = handler;
}

void DirectDebitSaxHandlerImpl::reset()
{
    contentHandler_.reset();
}

} // namespace Paymorph
