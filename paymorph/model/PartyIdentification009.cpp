/*
 * Creates invoicer or invoicee nodes for direct debits, which use PartyChoice003 for
 * identification.
 */
#include "model/PartyIdentification009.h"

namespace Paymorph {

PaymorphObjectPtr<PartyIdentification009> PartyIdentification009::create()
{
    return PaymorphObjectPtr<PartyIdentification009>(new PartyIdentification009());
}

PartyIdentification009::~PartyIdentification009() = default;

} // namespace Paymorph
