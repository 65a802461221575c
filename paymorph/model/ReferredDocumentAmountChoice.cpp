/*
 * Creates the node for a referred document's amounts; the amounts themselves are separate child
 * nodes.
 */
#include "model/ReferredDocumentAmountChoice.h"

namespace Paymorph {

PaymorphObjectPtr<ReferredDocumentAmountChoice> ReferredDocumentAmountChoice::create()
{
    return PaymorphObjectPtr<ReferredDocumentAmountChoice>(new ReferredDocumentAmountChoice());
}

ReferredDocumentAmountChoice::~ReferredDocumentAmountChoice() = default;

} // namespace Paymorph
