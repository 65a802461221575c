/*
 * Creates the node type that DirectDebitTransactionInformation holds as its optional
 * UltimateDebtor child.
 */
#include "model/PartyIdentification005.h"

namespace Paymorph {

PaymorphObjectPtr<PartyIdentification005> PartyIdentification005::create()
{
    return PaymorphObjectPtr<PartyIdentification005>(new PartyIdentification005());
}

PartyIdentification005::~PartyIdentification005() = default;

} // namespace Paymorph
