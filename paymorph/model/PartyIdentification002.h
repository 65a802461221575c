#pragma once

#include "model/PartyChoice002.h"
#include "model/PostalAddress002.h"
#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"

namespace Paymorph {

// A party whose name is mandatory: the debtor of a direct debit, the
// creditor of a credit transfer.
class PartyIdentification002 final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<PartyIdentification002> create();
    ~PartyIdentification002() override;

private:
    PartyIdentification002() noexcept = default;

    PAYMORPH_TEXT(Name)
    PAYMORPH_OPTIONAL_CHILD(PostalAddress002, PostalAddress)
    PAYMORPH_OPTIONAL_CHILD(PartyChoice002, Identification)
};

} // namespace Paymorph
