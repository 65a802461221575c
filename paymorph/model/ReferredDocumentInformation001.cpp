/*
 * Creates referred document nodes; the document type is a separate child node and is not created
 * here.
 */
#include "model/ReferredDocumentInformation001.h"

namespace Paymorph {

PaymorphObjectPtr<ReferredDocumentInformation001> ReferredDocumentInformation001::create()
{
    return PaymorphObjectPtr<ReferredDocumentInformation001>(new ReferredDocumentInformation001());
}

ReferredDocumentInformation001::~ReferredDocumentInformation001() = default;

} // namespace Paymorph
