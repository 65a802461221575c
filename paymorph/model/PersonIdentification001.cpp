/*
 * Creates person identification nodes, which party choices hold singly or in a list.
 */
#include "model/PersonIdentification001.h"

namespace Paymorph {

PaymorphObjectPtr<PersonIdentification001> PersonIdentification001::create()
{
    return PaymorphObjectPtr<PersonIdentification001>(new PersonIdentification001());
}

PersonIdentification001::~PersonIdentification001() = default;

} // namespace Paymorph
