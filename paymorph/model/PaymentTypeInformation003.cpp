/*
 * Creates payment type nodes for credit-transfer payment blocks, the variant with an instruction
 * priority.
 */
#include "model/PaymentTypeInformation003.h"

namespace Paymorph {

PaymorphObjectPtr<PaymentTypeInformation003> PaymentTypeInformation003::create()
{
    return PaymorphObjectPtr<PaymentTypeInformation003>(new PaymentTypeInformation003());
}

PaymentTypeInformation003::~PaymentTypeInformation003() = default;

} // namespace Paymorph
