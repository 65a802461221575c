/*
 * Creates the party node used for the initiating party and a collection's ultimate creditor.
 */
#include "model/PartyIdentification006.h"

namespace Paymorph {

PaymorphObjectPtr<PartyIdentification006> PartyIdentification006::create()
{
    return PaymorphObjectPtr<PartyIdentification006>(new PartyIdentification006());
}

PartyIdentification006::~PartyIdentification006() = default;

} // namespace Paymorph
