#pragma once

#include "model/PartyChoice003.h"
#include "model/PostalAddress001.h"
#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"

namespace Paymorph {

// Invoicer or invoicee of a direct-debit structured remittance; twin of
// PartyIdentification001.
class PartyIdentification009 final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<PartyIdentification009> create();
    ~PartyIdentification009() override;

private:
    PartyIdentification009() noexcept = default;

    PAYMORPH_OPTIONAL_TEXT(Name)
    PAYMORPH_OPTIONAL_CHILD(PostalAddress001, PostalAddress)
    PAYMORPH_OPTIONAL_CHILD(PartyChoice003, Identification)
    PAYMORPH_OPTIONAL_TEXT(CountryOfResidence)
};

} // namespace Paymorph
