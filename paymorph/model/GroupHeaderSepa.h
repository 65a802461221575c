#pragma once

#include "model/PartyIdentification006.h"
#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"

namespace Paymorph {

// The group header of both documents: message id, creation time, counts and
// the initiating party.
class GroupHeaderSepa final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<GroupHeaderSepa> create();
    ~GroupHeaderSepa() override;

private:
    GroupHeaderSepa() noexcept = default;

    PAYMORPH_TEXT(MessageIdentification)
    PAYMORPH_TEXT(CreationDateTime)
    PAYMORPH_OPTIONAL_TEXT(BatchBooking)
    PAYMORPH_TEXT(NumberOfTransactions)
    PAYMORPH_OPTIONAL_TEXT(ControlSum)
    PAYMORPH_OPTIONAL_TEXT(Grouping)
    PAYMORPH_CHILD(PartyIdentification006, InitiatingParty,
                   "Paymorph::GroupHeaderSepa::getInitiatingParty(): Invalid element pointer.")
};

} // namespace Paymorph
