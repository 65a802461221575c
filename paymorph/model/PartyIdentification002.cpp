/*
 * Creates nodes for parties with a mandatory name, such as a collection's debtor.
 */
#include "model/PartyIdentification002.h"

namespace Paymorph {

PaymorphObjectPtr<PartyIdentification002> PartyIdentification002::create()
{
    return PaymorphObjectPtr<PartyIdentification002>(new PartyIdentification002());
}

PartyIdentification002::~PartyIdentification002() = default;

} // namespace Paymorph
