/*
 * Creates direct-debit creditor nodes and returns them wrapped, never as raw pointers.
 */
#include "model/PartyIdentification008.h"

namespace Paymorph {

PaymorphObjectPtr<PartyIdentification008> PartyIdentification008::create()
{
    return PaymorphObjectPtr<PartyIdentification008>(new PartyIdentification008());
}

PartyIdentification008::~PartyIdentification008() = default;

} // namespace Paymorph
