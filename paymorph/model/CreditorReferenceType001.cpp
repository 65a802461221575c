/*
 * Returns a new, default-constructed type object in a PaymorphObjectPtr; the destructor is
 * defaulted.
 */
#include "model/CreditorReferenceType001.h"

namespace Paymorph {

PaymorphObjectPtr<CreditorReferenceType001> CreditorReferenceType001::create()
{
    return PaymorphObjectPtr<CreditorReferenceType001>(new CreditorReferenceType001());
}

CreditorReferenceType001::~CreditorReferenceType001() = default;

} // namespace Paymorph
