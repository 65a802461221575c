/*
 * Collects the alternative ways to identify an organisation in one node, so the party choice types
 * need only one organisation type.
 */
#pragma once

#include "model/OtherIdentification.h"
#include "model/ProprietaryIdentification.h"
#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"

namespace Paymorph {

// Identification of an organisation, with the members of every supported
// schema version.
class OrganisationIdentification001 final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<OrganisationIdentification001> create();
    ~OrganisationIdentification001() override;

private:
    OrganisationIdentification001() noexcept = default;

    // Every member is optional. BICOrBEI is a member of its own beside BIC and BEI, so code
    // looking for such a code has to consider all three.
    PAYMORPH_OPTIONAL_TEXT(BIC)
    PAYMORPH_OPTIONAL_TEXT(IBEI)
    PAYMORPH_OPTIONAL_TEXT(BEI)
    PAYMORPH_OPTIONAL_TEXT(EANGLN)
    PAYMORPH_OPTIONAL_TEXT(USCHU)
    PAYMORPH_OPTIONAL_TEXT(DUNS)
    PAYMORPH_OPTIONAL_TEXT(BankPartyIdentification)
    PAYMORPH_OPTIONAL_TEXT(TaxIdentificationNumber)
    PAYMORPH_OPTIONAL_CHILD(ProprietaryIdentification, ProprietaryIdentification)
    PAYMORPH_OPTIONAL_TEXT(BICOrBEI)
    PAYMORPH_OPTIONAL_CHILD(OtherIdentification, Other)
};

} // namespace Paymorph
