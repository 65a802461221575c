/*
 * Makes a new collection block through the private constructor and returns it in a
 * PaymorphObjectPtr.
 */
#include "model/DirectDebitPaymentInformation.h"

namespace Paymorph {

PaymorphObjectPtr<DirectDebitPaymentInformation> DirectDebitPaymentInformation::create()
{
    return PaymorphObjectPtr<DirectDebitPaymentInformation>(new DirectDebitPaymentInformation());
}

DirectDebitPaymentInformation::~DirectDebitPaymentInformation() = default;

} // namespace Paymorph
