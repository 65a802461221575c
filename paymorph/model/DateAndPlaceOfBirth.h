#pragma once

#include "model/SepaMembers.h"
#include "model/SepaNodeElement.h"

namespace Paymorph {

// Date and place of birth of a person.
class DateAndPlaceOfBirth final : public SepaNodeElement {
public:
    static PaymorphObjectPtr<DateAndPlaceOfBirth> create();
    ~DateAndPlaceOfBirth() override;

private:
    DateAndPlaceOfBirth() noexcept = default;

    PAYMORPH_TEXT(BirthDate)
    PAYMORPH_OPTIONAL_TEXT(ProvinceOfBirth)
    PAYMORPH_TEXT(CityOfBirth)
    PAYMORPH_TEXT(CountryOfBirth)
};

} // namespace Paymorph
