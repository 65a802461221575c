#pragma once

#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"

namespace Paymorph {

// The former creditor of an amended mandate, its identifier held as text.
class PartyIdentification007 final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<PartyIdentification007> create();
    ~PartyIdentification007() override;

private:
    PartyIdentification007() noexcept = default;

    PAYMORPH_OPTIONAL_TEXT(Name)
    PAYMORPH_OPTIONAL_TEXT(Identification)
};

} // namespace Paymorph
