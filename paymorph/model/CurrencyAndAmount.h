#pragma once

#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"

namespace Paymorph {

// An amount of a referred document with its currency attribute.
class CurrencyAndAmount final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<CurrencyAndAmount> create();
    ~CurrencyAndAmount() override;

private:
    CurrencyAndAmount() noexcept = default;

    PAYMORPH_TEXT(Currency)
    PAYMORPH_TEXT(Amount)
};

} // namespace Paymorph
