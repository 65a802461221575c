/*
 * Connects the public container reader to the handler stack it owns: most calls read or set fields
 * of the element rules two levels down, in contentHandler_.structured.handler. Hash texts have to
 * be read before nextMessage(), which empties them, while the header stays until takeHeader()
 * moves it out.
 */
#include "xml/SepaContainerSaxHandlerImpl.h"

#include <utility>

namespace Paymorph {

PaymorphObjectPtr<SepaContainerSaxHandler> SepaContainerSaxHandler::create()
{
    return PaymorphObjectPtr<SepaContainerSaxHandler>(new SepaContainerSaxHandlerImpl());
}

SepaContainerSaxHandlerImpl::~SepaContainerSaxHandlerImpl() = default;

// Passes the variant on to a nested handler that is already set; setNestedHandler() covers the
// opposite order, so both handlers agree whichever call comes first.
void SepaContainerSaxHandlerImpl::setVariant(int32_t variant)
{
    contentHandler_.setVariant(static_cast<SepaVariant>(variant));
    XercesContentHandlerBase* nested = contentHandler_.structured.handler.nestedHandler;
    if (nested != nullptr) {
        nested->setVariant(static_cast<SepaVariant>(variant));
    }
}

int32_t SepaContainerSaxHandlerImpl::getVariant() const
{
    return contentHandler_.structured.variant;
}

void SepaContainerSaxHandlerImpl::setNestedHandler(XercesContentHandlerBase* handler)
{
    contentHandler_.structured.handler.nestedHandler = handler;
    if (handler != nullptr) {
        handler->setVariant(contentHandler_.structured.variant);
    }
}

XercesContentHandlerBase* SepaContainerSaxHandlerImpl::getContentHandler()
{
    return &contentHandler_;
}

void SepaContainerSaxHandlerImpl::setPreParseMode(bool on)
{
    contentHandler_.structured.handler.preParseMode = on;
}

bool SepaContainerSaxHandlerImpl::isAtDocument() const
{
    return contentHandler_.structured.handler.documentReached;
}

// The grammar stack and messageElementName stay as they are: the walk goes on inside the same
// conxml element, and a later message of another kind is still rejected.
void SepaContainerSaxHandlerImpl::nextMessage()
{
    SepaContainerXmlHandler& state = contentHandler_.structured.handler;
    state.documentReached = false;
    state.hashValue.release();
    state.hashAlgorithm.release();
    state.containerType = 9;
    // Takes back what the Document rule set, the delegate and the cleared continue flag.
    contentHandler_.structured.delegate = nullptr;
    contentHandler_.structured.continueFlag = true;
    contentHandler_.setContinueFlag(true);
}

PaymorphString SepaContainerSaxHandlerImpl::getNamespace() const
{
    return contentHandler_.structured.handler.nameSpace;
}

int32_t SepaContainerSaxHandlerImpl::getContainerType() const
{
    return contentHandler_.structured.handler.containerType;
}

PaymorphObjectPtr<SepaContainerHeader> SepaContainerSaxHandlerImpl::takeHeader()
{
    // After the move the reader has no header until another conxml start creates one.
    return std::move(contentHandler_.structured.handler.header);
}

PaymorphString SepaContainerSaxHandlerImpl::getHashValue() const
{
    return contentHandler_.structured.handler.hashValue;
}

PaymorphString SepaContainerSaxHandlerImpl::getHashAlgorithm() const
{
    return contentHandler_.structured.handler.hashAlgorithm;
}

} // namespace Paymorph
