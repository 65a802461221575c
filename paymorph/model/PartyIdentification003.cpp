/*
 * Creates credit-transfer debtor nodes, a distinct type from PartyIdentification006 despite the
 * matching members.
 */
#include "model/PartyIdentification003.h"

namespace Paymorph {

PaymorphObjectPtr<PartyIdentification003> PartyIdentification003::create()
{
    return PaymorphObjectPtr<PartyIdentification003>(new PartyIdentification003());
}

PartyIdentification003::~PartyIdentification003() = default;

} // namespace Paymorph
