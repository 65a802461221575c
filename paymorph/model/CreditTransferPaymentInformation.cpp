/*
 * Makes a new payment block, reachable only through create(), and hands it back in a
 * PaymorphObjectPtr.
 */
#include "model/CreditTransferPaymentInformation.h"

namespace Paymorph {

PaymorphObjectPtr<CreditTransferPaymentInformation> CreditTransferPaymentInformation::create()
{
    return PaymorphObjectPtr<CreditTransferPaymentInformation>(
        new CreditTransferPaymentInformation());
}

CreditTransferPaymentInformation::~CreditTransferPaymentInformation() = default;

} // namespace Paymorph
