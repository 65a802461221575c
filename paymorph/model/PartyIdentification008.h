/*
 * Describes a creditor by optional name and short address.
 */
#pragma once

#include "model/PostalAddress002.h"
#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"

namespace Paymorph {

// The creditor of a direct-debit payment block.
class PartyIdentification008 final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<PartyIdentification008> create();
    ~PartyIdentification008() override;

private:
    PartyIdentification008() noexcept = default;

    // No identification is kept here; the creditor scheme identifier is a member of
    // DirectDebitTransaction instead.
    PAYMORPH_OPTIONAL_TEXT(Name)
    PAYMORPH_OPTIONAL_CHILD(PostalAddress002, PostalAddress)
};

} // namespace Paymorph
