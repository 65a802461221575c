/*
 * Groups the kinds of amount that can be stated for a referred document.
 */
#pragma once

#include "model/CurrencyAndAmount.h"
#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"

namespace Paymorph {

// The amounts of a referred document, each optional.
class ReferredDocumentAmountChoice final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<ReferredDocumentAmountChoice> create();
    ~ReferredDocumentAmountChoice() override;

private:
    ReferredDocumentAmountChoice() noexcept = default;

    // Despite the class name, these are five independent members rather than one exclusive choice.
    // They share the type CurrencyAndAmount, so only the member name tells them apart.
    PAYMORPH_OPTIONAL_CHILD(CurrencyAndAmount, DuePayableAmount)
    PAYMORPH_OPTIONAL_CHILD(CurrencyAndAmount, DiscountAppliedAmount)
    PAYMORPH_OPTIONAL_CHILD(CurrencyAndAmount, RemittedAmount)
    PAYMORPH_OPTIONAL_CHILD(CurrencyAndAmount, CreditNoteAmount)
    PAYMORPH_OPTIONAL_CHILD(CurrencyAndAmount, TaxAmount)
};

} // namespace Paymorph
