#pragma once

#include "model/PartyChoice002.h"
#include "model/PostalAddress002.h"
#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"

namespace Paymorph {

// A party with name, short address and identification: the initiating party
// and the ultimate parties. PartyIdentification003 is its credit-transfer twin.
class PartyIdentification006 final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<PartyIdentification006> create();
    ~PartyIdentification006() override;

private:
    PartyIdentification006() noexcept = default;

    PAYMORPH_OPTIONAL_TEXT(Name)
    PAYMORPH_OPTIONAL_CHILD(PostalAddress002, PostalAddress)
    PAYMORPH_OPTIONAL_CHILD(PartyChoice002, Identification)
};

} // namespace Paymorph
