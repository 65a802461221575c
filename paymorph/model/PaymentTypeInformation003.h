/*
 * Holds the optional payment type settings of a whole credit-transfer block.
 */
#pragma once

#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"

namespace Paymorph {

// Payment type of a credit-transfer payment block.
class PaymentTypeInformation003 final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<PaymentTypeInformation003> create();
    ~PaymentTypeInformation003() override;

private:
    PaymentTypeInformation003() noexcept = default;

    // InstructionPriority is what sets this type apart from PaymentTypeInformation004; neither has
    // the SequenceType that direct debits carry.
    PAYMORPH_OPTIONAL_TEXT(InstructionPriority)
    PAYMORPH_OPTIONAL_TEXT(ServiceLevel)
    PAYMORPH_OPTIONAL_TEXT(LocalInstrument)
    PAYMORPH_OPTIONAL_TEXT(CategoryPurpose)
};

} // namespace Paymorph
