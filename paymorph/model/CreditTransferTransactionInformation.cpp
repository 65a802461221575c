/*
 * Makes a new transaction object through the private constructor and returns it in a
 * PaymorphObjectPtr; the destructor is defaulted.
 */
#include "model/CreditTransferTransactionInformation.h"

namespace Paymorph {

PaymorphObjectPtr<CreditTransferTransactionInformation>
CreditTransferTransactionInformation::create()
{
    return PaymorphObjectPtr<CreditTransferTransactionInformation>(
        new CreditTransferTransactionInformation());
}

CreditTransferTransactionInformation::~CreditTransferTransactionInformation() = default;

} // namespace Paymorph
