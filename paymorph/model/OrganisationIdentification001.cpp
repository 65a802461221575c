/*
 * Creates organisation identification nodes, shared by the three party choice types, through a
 * static factory.
 */
#include "model/OrganisationIdentification001.h"

namespace Paymorph {

PaymorphObjectPtr<OrganisationIdentification001> OrganisationIdentification001::create()
{
    return PaymorphObjectPtr<OrganisationIdentification001>(new OrganisationIdentification001());
}

OrganisationIdentification001::~OrganisationIdentification001() = default;

} // namespace Paymorph
