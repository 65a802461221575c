/*
 * Collects the alternative ways to identify a private person, as plain numbers in text form or as
 * child nodes for birth data and other schemes.
 */
#pragma once

#include "model/DateAndPlaceOfBirth.h"
#include "model/OtherIdentification.h"
#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"

namespace Paymorph {

// Identification of a private person.
class PersonIdentification001 final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<PersonIdentification001> create();
    ~PersonIdentification001() override;

private:
    PersonIdentification001() noexcept = default;

    // Every member is optional. Issuer belongs to this node, while the Other child has an Issuer
    // of its own, so keep the two apart when copying values.
    PAYMORPH_OPTIONAL_TEXT(DriversLicenseNumber)
    PAYMORPH_OPTIONAL_TEXT(CustomerNumber)
    PAYMORPH_OPTIONAL_TEXT(SocialSecurityNumber)
    PAYMORPH_OPTIONAL_TEXT(AlienRegistrationNumber)
    PAYMORPH_OPTIONAL_TEXT(PassportNumber)
    PAYMORPH_OPTIONAL_TEXT(TaxIdentificationNumber)
    PAYMORPH_OPTIONAL_TEXT(IdentityCardNumber)
    PAYMORPH_OPTIONAL_TEXT(EmployerIdentificationNumber)
    PAYMORPH_OPTIONAL_CHILD(DateAndPlaceOfBirth, DateAndPlaceOfBirth)
    PAYMORPH_OPTIONAL_CHILD(OtherIdentification, Other)
    PAYMORPH_OPTIONAL_TEXT(Issuer)
};

} // namespace Paymorph
