/*
 * Creates mandate nodes, the kind DirectDebitTransaction holds as its non-optional child.
 */
#include "model/MandateRelatedInformation.h"

namespace Paymorph {

PaymorphObjectPtr<MandateRelatedInformation> MandateRelatedInformation::create()
{
    return PaymorphObjectPtr<MandateRelatedInformation>(new MandateRelatedInformation());
}

MandateRelatedInformation::~MandateRelatedInformation() = default;

} // namespace Paymorph
