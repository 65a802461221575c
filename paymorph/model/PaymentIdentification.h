/*
 * Keeps the two reference texts of a transaction together.
 */
#pragma once

#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"

namespace Paymorph {

// The identifications of one transaction.
class PaymentIdentification final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<PaymentIdentification> create();
    ~PaymentIdentification() override;

private:
    PaymentIdentification() noexcept = default;

    // Only the instruction reference is optional; the end-to-end reference is declared as
    // mandatory text.
    PAYMORPH_OPTIONAL_TEXT(InstructionIdentification)
    PAYMORPH_TEXT(EndToEndIdentification)
};

} // namespace Paymorph
