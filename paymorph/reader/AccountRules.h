#pragma once

#include "base/PaymorphObjectPtr.h"
#include "model/CashAccount001.h"
#include "reader/GrammarCatalogue.h"

#include <cstdint>

namespace Paymorph {

// The account of a payment information block (`DbtrAcct` of a credit
// transfer, `CdtrAcct` of a direct debit) at id A: its `Id` at A + 1 with
// the IBAN at A + 2, and the currency at A + 3.
template <int32_t A> class AccountRules {
public:
    static constexpr auto kAccount = Catalogue::numbered<A + 1, A + 3>(Catalogue::G25);
    static constexpr auto kAccountId = Catalogue::numbered<A + 2>(Catalogue::G26);

    static constexpr bool covers(int32_t id) noexcept { return id >= A && id <= A + 3; }

    // Runs the rule of `id` (within covers()); `make` makes the account
    // when its element starts.
    template <class Walk, class Make> void dispatch(Walk& walk, int32_t id, const Make& make)
    {
        switch (id - A) {
        case 0:
            account = make();
            walk.pushGrammar(kAccount.data());
            break;
        case 1:
            walk.pushGrammar(kAccountId.data());
            break;
        case 2:
            account->setIBAN(walk.getText());
            break;
        default:
            account->setCurrency(walk.getText());
            break;
        }
    }

    PaymorphObjectPtr<CashAccount001> account;
};

} // namespace Paymorph
