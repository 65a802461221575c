#pragma once

#include "model/OrganisationIdentification001.h"
#include "model/PersonIdentification001.h"
#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"

namespace Paymorph {

// Identification of a party as an organisation or a person; the reader sets
// whichever the document carried.
class PartyChoice002 final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<PartyChoice002> create();
    ~PartyChoice002() override;

private:
    PartyChoice002() noexcept = default;

    PAYMORPH_OPTIONAL_CHILD(OrganisationIdentification001, OrganisationIdentification)
    PAYMORPH_OPTIONAL_CHILD(PersonIdentification001, PrivateIdentification)
};

} // namespace Paymorph
