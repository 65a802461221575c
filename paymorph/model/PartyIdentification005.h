/*
 * Describes a party by optional name and identification only.
 */
#pragma once

#include "model/PartyChoice002.h"
#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"

namespace Paymorph {

// The ultimate debtor of a direct-debit transaction.
class PartyIdentification005 final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<PartyIdentification005> create();
    ~PartyIdentification005() override;

private:
    PartyIdentification005() noexcept = default;

    // There is no postal address here, unlike in PartyIdentification006, so the two types cannot
    // stand in for each other.
    PAYMORPH_OPTIONAL_TEXT(Name)
    PAYMORPH_OPTIONAL_CHILD(PartyChoice002, Identification)
};

} // namespace Paymorph
