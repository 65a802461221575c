/*
 * Creates direct-debit payment type nodes, the variant whose sequence type is not optional.
 */
#include "model/PaymentTypeInformation001.h"

namespace Paymorph {

PaymorphObjectPtr<PaymentTypeInformation001> PaymentTypeInformation001::create()
{
    return PaymorphObjectPtr<PaymentTypeInformation001>(new PaymentTypeInformation001());
}

PaymentTypeInformation001::~PaymentTypeInformation001() = default;

} // namespace Paymorph
