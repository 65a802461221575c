/*
 * Flattens the grammar tables of a party subtree into a caller's list, next to entries the caller
 * added itself, by storing pointers to the tables rather than their rows.
 */
#pragma once

#include "xml/GrammarRow.h"

#include <vector>

namespace Paymorph {

// One grammar table of a reader with the element position that pushes it.
struct ReaderGrammar {
    // Borrowed, not copied, so the text must outlive the list; RemittanceRules passes string
    // literals.
    const char* position;
    const GrammarRow* rows;
};

// Appends every grammar that a party subtree (PartySubtree) may push.
template <class Subtree>
void addPartyGrammars(std::vector<ReaderGrammar>& out, const char* position)
{
    using G = typename Subtree::Grammars;
    using I = typename Subtree::Identification;
    out.push_back({position, G::kParty.data()});
    // Tested at compile time: a layout without this member skips the block instead of failing to
    // compile.
    if constexpr (requires { G::kAddressNew; }) {
        out.push_back({position, G::kAddressNew.data()});
        out.push_back({position, G::kAddressOld.data()});
        out.push_back({position, G::kAddressUnifi.data()});
    }
    if constexpr (requires { G::kAddressFull; }) {
        out.push_back({position, G::kAddressNone.data()});
        out.push_back({position, G::kAddressFull.data()});
        out.push_back({position, G::kAddressLines.data()});
    }
    // These ten share one position, so a position alone doesn't identify a table.
    for (const GrammarRow* rows :
         {I::kIdentification.data(), I::kOrganisation.data(), I::kProprietary.data(),
          I::kOrganisationOther.data(), I::kOrganisationSchemeName.data(), I::kPrivateNew.data(),
          I::kPrivateOld.data(), I::kBirth.data(), I::kPrivateOther.data(),
          I::kPrivateSchemeName.data()}) {
        out.push_back({position, rows});
    }
}

} // namespace Paymorph
