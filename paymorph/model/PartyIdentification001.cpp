/*
 * Creates invoicer or invoicee nodes for credit transfers; address and identification are separate
 * nodes.
 */
#include "model/PartyIdentification001.h"

namespace Paymorph {

PaymorphObjectPtr<PartyIdentification001> PartyIdentification001::create()
{
    return PaymorphObjectPtr<PartyIdentification001>(new PartyIdentification001());
}

PartyIdentification001::~PartyIdentification001() = default;

} // namespace Paymorph
