#include "SecurityBox/SystemStoreSecurityBoxFactory.h"

#include "Common/NotSupportedException.h"
#include "Common/Raise.h"
#include "Core/DigitalSignatureType.h"

namespace ZeroradaRudazazUdozar {

namespace {
constexpr SecurityApi::ErrorSource kSource{"PluginBasis/SecurityBox/SystemStoreSecurityBoxFactory"};
} // namespace

SystemStoreSecurityBoxFactory::SystemStoreSecurityBoxFactory()
    : SecurityBoxFactory(ProtocolFamily::EBICS)
{
}

SecurityMethod SystemStoreSecurityBoxFactory::parseSecurityMethod(std::string_view text) const
{
    return SecurityMethod::parseEbics(text);
}

bool SystemStoreSecurityBoxFactory::isValidSecurityMethod(std::string_view text) const
{
    if (!SecurityMethod::isEbicsSecurityMethod(text)) {
        return false;
    }
    const SecurityMethod method = SecurityMethod::parseEbics(text);
    return method.hasDigitalSignatureType() &&
           method.getDigitalSignatureType().getCode() == DigitalSignatureType::A005;
}

bool SystemStoreSecurityBoxFactory::supportsDigitalSignature() const
{
    return true;
}

SecurityApi::HeapObjectPtr<BaseSecurityBox> SystemStoreSecurityBoxFactory::createSecurityBox(
    const SecurityApi::HeapObjectPtr<WinCertContext>&, const Optional<SecurityMethod>&, bool,
    const SecurityApi::HeapObjectPtr<InputParameters>&, const SecurityApi::HeapObjectPtr<Logger>&,
    const SecurityApi::HeapObjectPtr<HelperThreadInvoker>&) const
{
    SecurityApi::raise<SecurityApi::NotSupportedException>(
        kSource, "Creating a SystemStoreSecurityBox is not supported");
}

} // namespace ZeroradaRudazazUdozar
