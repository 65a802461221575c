/*
 * Creates former creditor nodes, whose identification is text and needs no child node.
 */
#include "model/PartyIdentification007.h"

namespace Paymorph {

PaymorphObjectPtr<PartyIdentification007> PartyIdentification007::create()
{
    return PaymorphObjectPtr<PartyIdentification007>(new PartyIdentification007());
}

PartyIdentification007::~PartyIdentification007() = default;

} // namespace Paymorph
