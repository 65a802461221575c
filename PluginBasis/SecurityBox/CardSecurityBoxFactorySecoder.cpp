#include "SecurityBox/CardSecurityBoxFactorySecoder.h"

#include "Common/NotSupportedException.h"

namespace ZeroradaRudazazUdozar {

CardSecurityBoxFactorySecoder::CardSecurityBoxFactorySecoder()
    : CardSecurityBoxFactory(ProtocolFamily::Secoder)
{
}

SecurityMethod CardSecurityBoxFactorySecoder::parseSecurityMethod(std::string_view text) const
{
    return SecurityMethod::parseHbci(text);
}

bool CardSecurityBoxFactorySecoder::isValidSecurityMethod(std::string_view text) const
{
    return SecurityMethod::isHbciSecurityMethod(text);
}

bool CardSecurityBoxFactorySecoder::supportsDigitalSignature() const
{
    return false;
}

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
