/*
 * Creates payment type nodes for single credit-transfer transactions, separate from the payment
 * block's type.
 */
#include "model/PaymentTypeInformation004.h"

namespace Paymorph {

PaymorphObjectPtr<PaymentTypeInformation004> PaymentTypeInformation004::create()
{
    return PaymorphObjectPtr<PaymentTypeInformation004>(new PaymentTypeInformation004());
}

PaymentTypeInformation004::~PaymentTypeInformation004() = default;

} // namespace Paymorph
