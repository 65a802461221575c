/*
 * Holds the optional payment type settings of a single credit transfer.
 */
#pragma once

#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"

namespace Paymorph {

// Payment type of a credit-transfer transaction.
class PaymentTypeInformation004 final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<PaymentTypeInformation004> create();
    ~PaymentTypeInformation004() override;

private:
    PaymentTypeInformation004() noexcept = default;

    // An instruction priority has no place at this level; it can only be held by
    // PaymentTypeInformation003.
    PAYMORPH_OPTIONAL_TEXT(ServiceLevel)
    PAYMORPH_OPTIONAL_TEXT(LocalInstrument)
    PAYMORPH_OPTIONAL_TEXT(CategoryPurpose)
};

} // namespace Paymorph
