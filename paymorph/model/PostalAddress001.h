/*
 * Splits an address into optional structured fields and also keeps free address lines.
 */
#pragma once

#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"

namespace Paymorph {

// The full address of an invoicer or invoicee.
class PostalAddress001 final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<PostalAddress001> create();
    ~PostalAddress001() override;

private:
    PostalAddress001() noexcept = default;

    // The structured fields are single optional texts. AddressLine is a list read by index, so it
    // alone needs an out-of-range message, which must follow any rename.
    PAYMORPH_OPTIONAL_TEXT(AddressType)
    PAYMORPH_OPTIONAL_TEXT(Department)
    PAYMORPH_OPTIONAL_TEXT(SubDepartment)
    PAYMORPH_OPTIONAL_TEXT(StreetName)
    PAYMORPH_OPTIONAL_TEXT(BuildingNumber)
    PAYMORPH_OPTIONAL_TEXT(PostCode)
    PAYMORPH_OPTIONAL_TEXT(TownName)
    PAYMORPH_OPTIONAL_TEXT(CountrySubDivision)
    PAYMORPH_OPTIONAL_TEXT(Country)
    PAYMORPH_TEXT_LIST(
        AddressLine,
        "Paymorph::PostalAddress001::getAddressLine(int index): Parameter 'index' out of range.")
};

} // namespace Paymorph
