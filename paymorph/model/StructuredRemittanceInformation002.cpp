/*
 * Builds the structured remittance of a direct debit; create() wraps the new, still empty object
 * in its owning pointer.
 */
#include "model/StructuredRemittanceInformation002.h"

namespace Paymorph {

PaymorphObjectPtr<StructuredRemittanceInformation002> StructuredRemittanceInformation002::create()
{
    return PaymorphObjectPtr<StructuredRemittanceInformation002>(
        new StructuredRemittanceInformation002());
}

StructuredRemittanceInformation002::~StructuredRemittanceInformation002() = default;

} // namespace Paymorph
