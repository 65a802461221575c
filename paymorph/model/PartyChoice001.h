#pragma once

#include "model/OrganisationIdentification001.h"
#include "model/PersonIdentification001.h"
#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"

namespace Paymorph {

// Identification of a credit-transfer invoicer or invoicee, with a list of
// private identifications; twin of PartyChoice003.
class PartyChoice001 final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<PartyChoice001> create();
    ~PartyChoice001() override;

private:
    PartyChoice001() noexcept = default;

    PAYMORPH_OPTIONAL_CHILD(OrganisationIdentification001, OrganisationIdentification)
    PAYMORPH_OBJECT_LIST(
        PersonIdentification001, PrivateIdentification,
        "Paymorph::PartyChoice001::getPrivateIdentification(int index): Parameter 'index' out of range.")
};

} // namespace Paymorph
