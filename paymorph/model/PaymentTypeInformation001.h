#pragma once

#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"

namespace Paymorph {

// Payment type of a direct-debit payment block or transaction.
class PaymentTypeInformation001 final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<PaymentTypeInformation001> create();
    ~PaymentTypeInformation001() override;

private:
    PaymentTypeInformation001() noexcept = default;

    PAYMORPH_OPTIONAL_TEXT(ServiceLevel)
    PAYMORPH_OPTIONAL_TEXT(LocalInstrument)
    PAYMORPH_TEXT(SequenceType)
    PAYMORPH_OPTIONAL_TEXT(CategoryPurpose)
};

} // namespace Paymorph
