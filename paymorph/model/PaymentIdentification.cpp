/*
 * Creates the identification node that each collection holds as a non-optional child.
 */
#include "model/PaymentIdentification.h"

namespace Paymorph {

PaymorphObjectPtr<PaymentIdentification> PaymentIdentification::create()
{
    return PaymorphObjectPtr<PaymentIdentification>(new PaymentIdentification());
}

PaymentIdentification::~PaymentIdentification() = default;

} // namespace Paymorph
