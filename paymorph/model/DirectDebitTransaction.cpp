/*
 * Creates heap-allocated DirectDebitTransaction objects behind the private constructor and returns
 * them already wrapped in PaymorphObjectPtr.
 */
#include "model/DirectDebitTransaction.h"

namespace Paymorph {

PaymorphObjectPtr<DirectDebitTransaction> DirectDebitTransaction::create()
{
    return PaymorphObjectPtr<DirectDebitTransaction>(new DirectDebitTransaction());
}

DirectDebitTransaction::~DirectDebitTransaction() = default;

} // namespace Paymorph
