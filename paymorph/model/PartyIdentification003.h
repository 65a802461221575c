#pragma once

#include "model/PartyChoice002.h"
#include "model/PostalAddress002.h"
#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"

namespace Paymorph {

// The debtor of a credit-transfer payment block; twin of
// PartyIdentification006.
class PartyIdentification003 final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<PartyIdentification003> create();
    ~PartyIdentification003() override;

private:
    PartyIdentification003() noexcept = default;

    PAYMORPH_OPTIONAL_TEXT(Name)
    PAYMORPH_OPTIONAL_CHILD(PostalAddress002, PostalAddress)
    PAYMORPH_OPTIONAL_CHILD(PartyChoice002, Identification)
};

} // namespace Paymorph
