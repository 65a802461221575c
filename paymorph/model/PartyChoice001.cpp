/*
 * Creates the identification node that PartyIdentification001 holds as its optional Identification
 * child.
 */
#include "model/PartyChoice001.h"

namespace Paymorph {

PaymorphObjectPtr<PartyChoice001> PartyChoice001::create()
{
    return PaymorphObjectPtr<PartyChoice001>(new PartyChoice001());
}

PartyChoice001::~PartyChoice001() = default;

} // namespace Paymorph
