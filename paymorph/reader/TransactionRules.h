#pragma once

#include "base/PaymorphObjectPtr.h"
#include "reader/ElementRules.h"
#include "reader/GrammarCatalogue.h"
#include "xml/SaxElement.h"

#include <cstdint>

namespace Paymorph {

// The rule of a transaction's instructed amount (`InstdAmt`), the same in
// both readers: its currency is checked when it starts, and its text is the
// amount when it ends.
template <class Walk, class Transaction>
void dispatchInstructedAmount(Walk& walk, SaxElement& element,
                              const PaymorphObjectPtr<Transaction>& transaction)
{
    if (walk.startFlag) {
        ElementRules::requireEuro(walk.variant, element);
    } else {
        transaction->setInstructedAmount(walk.getText());
    }
}

// The purpose of a transaction (`Purp`) at id P with its code at P + 1.
template <int32_t P> class PurposeRules {
public:
    static constexpr auto kGrammar = Catalogue::numbered<P + 1>(Catalogue::G22);

    static constexpr bool covers(int32_t id) noexcept { return id == P || id == P + 1; }

    // Runs the rule of `id` (within covers()) for `transaction`.
    template <class Walk, class Transaction>
    static void dispatch(Walk& walk, int32_t id, const PaymorphObjectPtr<Transaction>& transaction)
    {
        if (id == P) {
            walk.pushGrammar(kGrammar.data());
        } else {
            transaction->setPurpose(walk.getText());
        }
    }
};

// The account of the transaction's counterparty (`CdtrAcct` of a credit
// transfer, `DbtrAcct` of a direct debit) at id A, which the transaction
// keeps as the IBAN text at A + 2 inside its `Id` (A + 1).
template <int32_t A> class CounterpartyAccountRules {
public:
    static constexpr auto kAccount = Catalogue::numbered<A + 1>(Catalogue::G43);
    static constexpr auto kAccountId = Catalogue::numbered<A + 2>(Catalogue::G26);

    static constexpr bool covers(int32_t id) noexcept { return id >= A && id <= A + 2; }

    // Runs the rule of `id` (within covers()); `store` keeps the IBAN.
    template <class Walk, class Store>
    static void dispatch(Walk& walk, int32_t id, const Store& store)
    {
        switch (id - A) {
        case 0:
            walk.pushGrammar(kAccount.data());
            break;
        case 1:
            walk.pushGrammar(kAccountId.data());
            break;
        default:
            store(walk.getText());
            break;
        }
    }
};

} // namespace Paymorph
