/*
 * Creates proprietary identification nodes, an optional child of OrganisationIdentification001,
 * through the private constructor.
 */
#include "model/ProprietaryIdentification.h"

namespace Paymorph {

PaymorphObjectPtr<ProprietaryIdentification> ProprietaryIdentification::create()
{
    return PaymorphObjectPtr<ProprietaryIdentification>(new ProprietaryIdentification());
}

ProprietaryIdentification::~ProprietaryIdentification() = default;

} // namespace Paymorph
