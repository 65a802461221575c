/*
 * Builds the model object for a referred document's type; create() hands the new object straight
 * to its owning pointer.
 */
#include "model/ReferredDocumentType001.h"

namespace Paymorph {

PaymorphObjectPtr<ReferredDocumentType001> ReferredDocumentType001::create()
{
    return PaymorphObjectPtr<ReferredDocumentType001>(new ReferredDocumentType001());
}

ReferredDocumentType001::~ReferredDocumentType001() = default;

} // namespace Paymorph
