/*
 * Supplies the factory that returns a new amendment object in a PaymorphObjectPtr, along with the
 * defaulted destructor.
 */
#include "model/AmendmentInformationDetails.h"

namespace Paymorph {

PaymorphObjectPtr<AmendmentInformationDetails> AmendmentInformationDetails::create()
{
    return PaymorphObjectPtr<AmendmentInformationDetails>(new AmendmentInformationDetails());
}

AmendmentInformationDetails::~AmendmentInformationDetails() = default;

} // namespace Paymorph
