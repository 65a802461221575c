/*
 * Provides the account's heap factory, returning a PaymorphObjectPtr, and its destructor.
 */
#include "model/CashAccount001.h"

namespace Paymorph {

PaymorphObjectPtr<CashAccount001> CashAccount001::create()
{
    return PaymorphObjectPtr<CashAccount001>(new CashAccount001());
}

CashAccount001::~CashAccount001() = default;

} // namespace Paymorph
