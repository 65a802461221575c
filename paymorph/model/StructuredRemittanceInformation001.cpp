/*
 * Builds the structured remittance of a credit transfer; create() wraps the new, still empty
 * object in its owning pointer.
 */
#include "model/StructuredRemittanceInformation001.h"

namespace Paymorph {

PaymorphObjectPtr<StructuredRemittanceInformation001> StructuredRemittanceInformation001::create()
{
    return PaymorphObjectPtr<StructuredRemittanceInformation001>(
        new StructuredRemittanceInformation001());
}

StructuredRemittanceInformation001::~StructuredRemittanceInformation001() = default;

} // namespace Paymorph
