#pragma once

#include "base/PaymorphObjectPtr.h"
#include "base/SepaParseException.h"
#include "reader/ElementRules.h"
#include "reader/GrammarCatalogue.h"
#include "reader/VariantGroups.h"
#include "xml/GrammarRow.h"
#include "xml/SepaVariant.h"

#include <cstdint>

namespace Paymorph {

// The grammars of one payment type (`PmtTpInf`) per group of variants.
struct PaymentTypeGrammars {
    const GrammarRow* newest;    // ZKA007 and the variant of an unknown namespace
    const GrammarRow* newFormat; // ZKA006 to ZKA003
    const GrammarRow* zka002;
    const GrammarRow* dsgv;
    const GrammarRow* zka;
    const GrammarRow* unifi;
};

// The grammar of the payment type for `variant`.
inline const GrammarRow* paymentTypeGrammar(SepaVariant variant,
                                            const PaymentTypeGrammars& grammars)
{
    switch (variant) {
    case VARIANT_ZKA007:
    case VARIANT_UNKNOWN:
        return grammars.newest;
    case VARIANT_ZKA006:
    case VARIANT_ZKA005:
    case VARIANT_ZKA004:
    case VARIANT_ZKA003:
        return grammars.newFormat;
    case VARIANT_ZKA002:
        return grammars.zka002;
    case VARIANT_DSGV:
        return grammars.dsgv;
    case VARIANT_ZKA:
        return grammars.zka;
    case VARIANT_UNIFI:
        return grammars.unifi;
    default:
        ElementRules::raiseUnknownVariant(variant);
    }
}

// The children of a payment type (`PmtTpInf`) that every payment type of
// both readers holds alike: the service level (`SvcLvl`) at S with its code
// at S + 1, the local instrument (`LclInstrm`) at S + 2 with its code at
// S + 3, and the category purpose at C as a plain code or, at C + 1, as
// `CtgyPurp` whose code again takes id C. The reader makes the payment type
// itself, sets `information` to it and pushes its grammar (by
// paymentTypeGrammar); its other children stay with the reader too.
template <class Information, int32_t S, int32_t C> class PaymentTypeRules {
public:
    static constexpr auto kServiceLevel = Catalogue::numbered<S + 1>(Catalogue::G22);
    static constexpr auto kLocalInstrument = Catalogue::numbered<S + 3>(Catalogue::G22);
    static constexpr auto kCategoryPurpose = Catalogue::numbered<C>(Catalogue::G23);

    static constexpr bool covers(int32_t id) noexcept
    {
        return (id >= S && id <= S + 3) || id == C || id == C + 1;
    }

    // Runs the rule of `id` (within covers()).
    template <class Walk> void dispatch(Walk& walk, int32_t id)
    {
        switch (id - S) {
        case 0:
            walk.pushGrammar(kServiceLevel.data());
            return;
        case 1:
            information->setServiceLevel(walk.getText());
            return;
        case 2:
            walk.pushGrammar(kLocalInstrument.data());
            return;
        case 3:
            information->setLocalInstrument(walk.getText());
            return;
        default:
            break;
        }
        if (id == C) {
            information->setCategoryPurpose(walk.getText());
            return;
        }
        // The complex form of `CtgyPurp` exists only in the new-format
        // variants; the direct-debit reader never gets this far with
        // ZKA007, which it refuses at its root.
        if (!isNewFormat(walk.variant)) {
            throw SepaParseException(walk.variant, "SEPA variant cannot be parsed.");
        }
        walk.pushGrammar(kCategoryPurpose.data());
    }

    PaymorphObjectPtr<Information> information;
};

} // namespace Paymorph
