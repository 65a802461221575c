/*
 * Returns a new, default-constructed reference object in a PaymorphObjectPtr and defines the
 * defaulted destructor.
 */
#include "model/CreditorReferenceInformation.h"

namespace Paymorph {

PaymorphObjectPtr<CreditorReferenceInformation> CreditorReferenceInformation::create()
{
    return PaymorphObjectPtr<CreditorReferenceInformation>(new CreditorReferenceInformation());
}

CreditorReferenceInformation::~CreditorReferenceInformation() = default;

} // namespace Paymorph
