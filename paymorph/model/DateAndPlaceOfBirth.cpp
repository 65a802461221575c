/*
 * Returns a new birth record in a PaymorphObjectPtr through the private constructor.
 */
#include "model/DateAndPlaceOfBirth.h"

namespace Paymorph {

PaymorphObjectPtr<DateAndPlaceOfBirth> DateAndPlaceOfBirth::create()
{
    return PaymorphObjectPtr<DateAndPlaceOfBirth>(new DateAndPlaceOfBirth());
}

DateAndPlaceOfBirth::~DateAndPlaceOfBirth() = default;

} // namespace Paymorph
