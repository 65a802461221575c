#include "SecurityBox/CardSecurityBoxFactoryHBCI.h"

#include "Common/NotSupportedException.h"

namespace ZeroradaRudazazUdozar {

SecurityApi::HeapObjectPtr<BaseSecurityBox> CardSecurityBoxFactoryHBCI::createSecurityBox(
    const Optional<SecurityMethod>&, int32_t, int32_t,
    const SecurityApi::HeapObjectPtr<CidChecker>&,
    const SecurityApi::HeapObjectPtr<InputParameters>&, const AbstractStatusCallback*,
    const SecurityApi::HeapObjectPtr<Logger>&, const std::string&, int32_t, int32_t, int32_t) const
{
    throw SecurityApi::NotSupportedException("Creating a CardSecurityBoxHBCI is not supported",
                                             __LINE__,
                                             "PluginBasis/SecurityBox/CardSecurityBoxFactoryHBCI");
}

bool CardSecurityBoxFactoryHBCI::isSecoder() const
{
    return false;
}

} // namespace ZeroradaRudazazUdozar
