/*
 * Creates the generic identification node that organisations and persons both use.
 */
#include "model/OtherIdentification.h"

namespace Paymorph {

PaymorphObjectPtr<OtherIdentification> OtherIdentification::create()
{
    return PaymorphObjectPtr<OtherIdentification>(new OtherIdentification());
}

OtherIdentification::~OtherIdentification() = default;

} // namespace Paymorph
