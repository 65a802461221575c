/*
 * Allocates a collection node and wraps it at once, so no raw pointer leaves create(); children
 * are not created here.
 */
#include "model/DirectDebitTransactionInformation.h"

namespace Paymorph {

PaymorphObjectPtr<DirectDebitTransactionInformation> DirectDebitTransactionInformation::create()
{
    return PaymorphObjectPtr<DirectDebitTransactionInformation>(
        new DirectDebitTransactionInformation());
}

DirectDebitTransactionInformation::~DirectDebitTransactionInformation() = default;

} // namespace Paymorph
