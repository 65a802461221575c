/*
 * Creates the organisation-or-person node shared by several party types in this model.
 */
#include "model/PartyChoice002.h"

namespace Paymorph {

PaymorphObjectPtr<PartyChoice002> PartyChoice002::create()
{
    return PaymorphObjectPtr<PartyChoice002>(new PartyChoice002());
}

PartyChoice002::~PartyChoice002() = default;

} // namespace Paymorph
