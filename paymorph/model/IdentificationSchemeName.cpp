/*
 * Creates scheme name nodes, which OtherIdentification holds as its optional SchemeName child.
 */
#include "model/IdentificationSchemeName.h"

namespace Paymorph {

PaymorphObjectPtr<IdentificationSchemeName> IdentificationSchemeName::create()
{
    return PaymorphObjectPtr<IdentificationSchemeName>(new IdentificationSchemeName());
}

IdentificationSchemeName::~IdentificationSchemeName() = default;

} // namespace Paymorph
