#pragma once

#include "base/PaymorphObjectPtr.h"
#include "model/CurrencyAndAmount.h"
#include "model/ReferredDocumentAmountChoice.h"
#include "reader/ElementRules.h"
#include "reader/GrammarCatalogue.h"
#include "xml/SaxElement.h"

#include <cstdint>

namespace Paymorph {

// `RfrdDocAmt` of a structured remittance at id B and its five amounts at
// B + 1 to B + 5, each with any currency in its Ccy attribute.
template <int32_t B> class ReferredDocumentAmounts {
public:
    static constexpr auto kAmounts =
        Catalogue::numbered<B + 1, B + 2, B + 3, B + 4, B + 5>(Catalogue::G53);
    static constexpr auto kNoAmounts = Catalogue::fixed(Catalogue::G52);

    static constexpr bool covers(int32_t id) noexcept { return id >= B && id <= B + 5; }

    // Runs the rule of `id` (within covers()). `structured` is the current
    // structured remittance; `takesAmounts` tells whether the reader's
    // variant lists amounts in the element (false: no child is accepted).
    template <class Walk, class Structured>
    void dispatch(Walk& walk, int32_t id, SaxElement& element,
                  const PaymorphObjectPtr<Structured>& structured, bool takesAmounts)
    {
        if (id == B) {
            choice = structured->addReferredDocumentAmount();
            walk.pushGrammar(takesAmounts ? kAmounts.data() : kNoAmounts.data());
            return;
        }
        PaymorphObjectPtr<CurrencyAndAmount>& slot = amounts[id - B - 1];
        if (!walk.startFlag) {
            slot->setAmount(walk.getText());
            return;
        }
        switch (id - B) {
        case 1:
            slot = choice->createDuePayableAmount();
            break;
        case 2:
            slot = choice->createDiscountAppliedAmount();
            break;
        case 3:
            slot = choice->createRemittedAmount();
            break;
        case 4:
            slot = choice->createCreditNoteAmount();
            break;
        default:
            slot = choice->createTaxAmount();
            break;
        }
        slot->setCurrency(ElementRules::requireCurrency(walk.variant, element));
    }

    PaymorphObjectPtr<ReferredDocumentAmountChoice> choice;
    // DuePyblAmt, DscntApldAmt, RmtdAmt, CdtNoteAmt, TaxAmt.
    PaymorphObjectPtr<CurrencyAndAmount> amounts[5];
};

} // namespace Paymorph
