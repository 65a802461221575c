#include "SecurityBox/CardSecurityBoxFactoryEBICS.h"

#include "Common/NotSupportedException.h"

namespace ZeroradaRudazazUdozar {

SecurityApi::HeapObjectPtr<BaseSecurityBox> CardSecurityBoxFactoryEBICS::createSecurityBox(
    const Optional<SecurityMethod>&, int32_t, int32_t,
    const SecurityApi::HeapObjectPtr<CidChecker>&,
    const SecurityApi::HeapObjectPtr<InputParameters>&, const AbstractStatusCallback*,
    const SecurityApi::HeapObjectPtr<Logger>&, const std::string&, int32_t, int32_t, int32_t) const
{
    throw SecurityApi::NotSupportedException("Creating a CardSecurityBoxEBICS is not supported",
                                             __LINE__,
                                             "PluginBasis/SecurityBox/CardSecurityBoxFactoryEBICS");
}

bool CardSecurityBoxFactoryEBICS::isSecoder() const
{
    return false;
}

} // namespace ZeroradaRudazazUdozar
