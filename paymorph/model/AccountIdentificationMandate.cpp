/*
 * Creates the object on the heap and wraps it in a PaymorphObjectPtr, since the constructor is
 * private.
 */
#include "model/AccountIdentificationMandate.h"

namespace Paymorph {

PaymorphObjectPtr<AccountIdentificationMandate> AccountIdentificationMandate::create()
{
    return PaymorphObjectPtr<AccountIdentificationMandate>(new AccountIdentificationMandate());
}

AccountIdentificationMandate::~AccountIdentificationMandate() = default;

} // namespace Paymorph
