/*
 * Out-of-line raisers for ElementVector's two list failures; each reports the line passed in as
 * `where` together with this file's fixed source name.
 */
#include "Common/Objects/ElementVector.h"

#include "Common/Exceptions/ParameterException.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Common/ElementVector"};

} // namespace

void raiseElementOutOfBounds(SourceLine where)
{
    raise<ParameterException>({kSource, where}, MessageId::ElementOutBounds);
}

void raiseElementMissing(SourceLine where)
{
    raise<ParameterException>({kSource, where}, MessageId::ElementMissing);
}

} // namespace SecurityApi
