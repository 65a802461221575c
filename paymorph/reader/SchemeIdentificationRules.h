#pragma once

#include "reader/ElementRules.h"
#include "reader/GrammarCatalogue.h"
#include "reader/ReaderGrammars.h"
#include "reader/VariantGroups.h"
#include "xml/GrammarRow.h"
#include "xml/SepaVariant.h"

#include <cstdint>
#include <vector>

namespace Paymorph {

// Chooses among a grammar of the new-format direct-debit variants, one of
// ZKA002, DSGV and ZKA, and one of UNIFI.
inline const GrammarRow* chooseByFormat(SepaVariant variant, const GrammarRow* newFormat,
                                        const GrammarRow* oldFormat, const GrammarRow* unifi)
{
    if (isNewFormatDirectDebit(variant)) {
        return newFormat;
    }
    if (variant == VARIANT_UNIFI) {
        return unifi;
    }
    if (isOldFormat(variant)) {
        return oldFormat;
    }
    ElementRules::raiseUnknownVariant(variant);
}

// The `Id` of a creditor scheme identification at id I, which the direct
// debits carry three times (the payment information's, the transaction's
// and the original one of a mandate amendment): `PrvtId` at I + 1 holds
// either, in the new-format variants, `Othr` (I + 2) with the identification
// at I + 3 and the scheme name (`SchmeNm`, I + 4) whose code at I + 5 must
// be "SEPA", or, in the older ones, `OthrId` (I + 6) with the identification
// at I + 7 and its type at I + 8, which must be "SEPA" as well.
template <int32_t I> class SchemeIdentificationRules {
public:
    // clang-format off
    static constexpr auto kId = Catalogue::numbered<I + 1>(Catalogue::G31);
    static constexpr auto kPrivateNew = Catalogue::numbered<I + 2>(Catalogue::G32);
    static constexpr auto kPrivateOld = Catalogue::numbered<I + 6>(Catalogue::G33);
    static constexpr auto kPrivateUnifi = Catalogue::numbered<I + 6>(Catalogue::G34);
    static constexpr auto kOther = Catalogue::numbered<I + 3, I + 4>(Catalogue::G35);
    static constexpr auto kSchemeName = Catalogue::numbered<I + 5>(Catalogue::G36);
    static constexpr auto kOtherOld = Catalogue::numbered<I + 7, I + 8>(Catalogue::G61);
    // clang-format on

    static constexpr bool covers(int32_t id) noexcept { return id >= I && id <= I + 8; }

    // Runs the rule of `id` (within covers()); `store` keeps the
    // identification.
    template <class Walk, class Store>
    static void dispatch(Walk& walk, int32_t id, const Store& store)
    {
        switch (id - I) {
        case 0:
            walk.pushGrammar(kId.data());
            break;
        case 1:
            walk.pushGrammar(chooseByFormat(walk.variant, kPrivateNew.data(), kPrivateOld.data(),
                                            kPrivateUnifi.data()));
            break;
        case 2:
            walk.pushGrammar(kOther.data());
            break;
        case 3:
        case 7:
            store(walk.getText());
            break;
        case 4:
            walk.pushGrammar(kSchemeName.data());
            break;
        case 6:
            walk.pushGrammar(kOtherOld.data());
            break;
        default:
            ElementRules::checkContent(walk.variant, walk.getText(), ElementRules::kSepaScheme);
            break;
        }
    }

    // Appends every grammar the identification may push.
    static void addSchemeGrammars(std::vector<ReaderGrammar>& out, const char* position)
    {
        for (const GrammarRow* rows :
             {kId.data(), kPrivateNew.data(), kPrivateOld.data(), kPrivateUnifi.data(),
              kOther.data(), kSchemeName.data(), kOtherOld.data()}) {
            out.push_back({position, rows});
        }
    }
};

} // namespace Paymorph
