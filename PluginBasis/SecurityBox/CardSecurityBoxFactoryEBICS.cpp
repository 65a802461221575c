#include "SecurityBox/CardSecurityBoxFactoryEBICS.h"

#include "Common/NotSupportedException.h"

namespace ZeroradaRudazazUdozar {

CardSecurityBoxFactoryEBICS::CardSecurityBoxFactoryEBICS()
    : CardSecurityBoxFactory(ProtocolFamily::EBICS)
{
}

SecurityMethod CardSecurityBoxFactoryEBICS::parseSecurityMethod(std::string_view text) const
{
    return SecurityMethod::parseEbics(text);
}

bool CardSecurityBoxFactoryEBICS::isValidSecurityMethod(std::string_view text) const
{
    return SecurityMethod::isEbicsSecurityMethod(text);
}

bool CardSecurityBoxFactoryEBICS::supportsDigitalSignature() const
{
    return true;
}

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
