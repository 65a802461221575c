#include "SecurityBox/CardSecurityBoxFactorySecoder.h"

#include "Common/NotSupportedException.h"

namespace ZeroradaRudazazUdozar {

SecurityApi::HeapObjectPtr<BaseSecurityBox> CardSecurityBoxFactorySecoder::createSecurityBox(
    const Optional<SecurityMethod>&, int32_t, int32_t,
    const SecurityApi::HeapObjectPtr<CidChecker>&,
    const SecurityApi::HeapObjectPtr<InputParameters>&, const AbstractStatusCallback*,
    const SecurityApi::HeapObjectPtr<Logger>&, const std::string&, int32_t, int32_t, int32_t) const
{
    throw SecurityApi::NotSupportedException(
        "Creating a CardSecurityBoxSecoder is not supported", __LINE__,
        "PluginBasis/SecurityBox/CardSecurityBoxFactorySecoder");
}

bool CardSecurityBoxFactorySecoder::isSecoder() const
{
    return true;
}

} // namespace ZeroradaRudazazUdozar
