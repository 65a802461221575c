#pragma once

#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"

namespace Paymorph {

// An account of the creditor or debtor of a payment block, held as its IBAN.
class CashAccount001 final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<CashAccount001> create();
    ~CashAccount001() override;

private:
    CashAccount001() noexcept = default;

    PAYMORPH_TEXT(IBAN)
    PAYMORPH_OPTIONAL_TEXT(Currency)
};

} // namespace Paymorph
