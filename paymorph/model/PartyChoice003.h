#pragma once

#include "model/OrganisationIdentification001.h"
#include "model/PersonIdentification001.h"
#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"

namespace Paymorph {

// Identification of a direct-debit invoicer or invoicee, with a list of
// private identifications; twin of PartyChoice001.
class PartyChoice003 final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<PartyChoice003> create();
    ~PartyChoice003() override;

private:
    PartyChoice003() noexcept = default;

    PAYMORPH_OPTIONAL_CHILD(OrganisationIdentification001, OrganisationIdentification)
    PAYMORPH_OBJECT_LIST(
        PersonIdentification001, PrivateIdentification,
        "Paymorph::PartyChoice003::getPrivateIdentification(int index): Parameter 'index' out of range.")
};

} // namespace Paymorph
