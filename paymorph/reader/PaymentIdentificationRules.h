#pragma once

#include "base/PaymorphObjectPtr.h"
#include "model/PaymentIdentification.h"
#include "reader/GrammarCatalogue.h"

#include <cstdint>

namespace Paymorph {

// The payment identification of a transaction (`PmtId`) at id P: the
// instruction identification at P + 1 and the end-to-end identification at
// P + 2, the same in both readers.
template <int32_t P> class PaymentIdentificationRules {
public:
    static constexpr auto kGrammar = Catalogue::numbered<P + 1, P + 2>(Catalogue::G38);

    static constexpr bool covers(int32_t id) noexcept { return id >= P && id <= P + 2; }

    // Runs the rule of `id` (within covers()); `transaction` is the current
    // transaction, which makes the identification.
    template <class Walk, class Transaction>
    void dispatch(Walk& walk, int32_t id, const PaymorphObjectPtr<Transaction>& transaction)
    {
        switch (id - P) {
        case 0:
            identification = transaction->createPaymentIdentification();
            walk.pushGrammar(kGrammar.data());
            break;
        case 1:
            identification->setInstructionIdentification(walk.getText());
            break;
        default:
            identification->setEndToEndIdentification(walk.getText());
            break;
        }
    }

    PaymorphObjectPtr<PaymentIdentification> identification;
};

} // namespace Paymorph
