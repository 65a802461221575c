/*
 * Creates the identification node that PartyIdentification009 holds as its optional Identification
 * child.
 */
#include "model/PartyChoice003.h"

namespace Paymorph {

PaymorphObjectPtr<PartyChoice003> PartyChoice003::create()
{
    return PaymorphObjectPtr<PartyChoice003>(new PartyChoice003());
}

PartyChoice003::~PartyChoice003() = default;

} // namespace Paymorph
