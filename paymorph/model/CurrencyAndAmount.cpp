/*
 * Returns a new currency and amount pair in a PaymorphObjectPtr through the private constructor.
 */
#include "model/CurrencyAndAmount.h"

namespace Paymorph {

PaymorphObjectPtr<CurrencyAndAmount> CurrencyAndAmount::create()
{
    return PaymorphObjectPtr<CurrencyAndAmount>(new CurrencyAndAmount());
}

CurrencyAndAmount::~CurrencyAndAmount() = default;

} // namespace Paymorph
