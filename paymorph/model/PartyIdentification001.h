#pragma once

#include "model/PartyChoice001.h"
#include "model/PostalAddress001.h"
#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"

namespace Paymorph {

// Invoicer or invoicee of a credit-transfer structured remittance; twin of
// PartyIdentification009.
class PartyIdentification001 final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<PartyIdentification001> create();
    ~PartyIdentification001() override;

private:
    PartyIdentification001() noexcept = default;

    PAYMORPH_OPTIONAL_TEXT(Name)
    PAYMORPH_OPTIONAL_CHILD(PostalAddress001, PostalAddress)
    PAYMORPH_OPTIONAL_CHILD(PartyChoice001, Identification)
    PAYMORPH_OPTIONAL_TEXT(CountryOfResidence)
};

} // namespace Paymorph
