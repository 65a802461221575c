/*
 * Supplies the EBICS side of certificate-based runs: it reads and checks the method text and
 * builds the box that will sign. The checks are separate from creation, so a caller has to
 * validate the text before it passes the parsed method on.
 */
#include "SecurityBox/SystemStoreSecurityBoxFactory.h"

#include "Core/DigitalSignatureType.h"
#include "SecurityBox/SystemStoreSecurityBox.h"

namespace ZeroradaRudazazUdozar {

SystemStoreSecurityBoxFactory::SystemStoreSecurityBoxFactory()
    : SecurityBoxFactory(ProtocolFamily::EBICS)
{
}

SecurityMethod SystemStoreSecurityBoxFactory::parseSecurityMethod(std::string_view text) const
{
    return SecurityMethod::parseEbics(text);
}

// Applies the same rule as the box's own isValidSecurityMethod(); the two have to be kept in step,
// or a method accepted here would be refused there.
bool SystemStoreSecurityBoxFactory::isValidSecurityMethod(std::string_view text) const
{
    if (!SecurityMethod::isEbicsSecurityMethod(text)) {
        return false;
    }
    const SecurityMethod method = SecurityMethod::parseEbics(text);
    return method.hasDigitalSignatureType() &&
           method.getDigitalSignatureType().getCode() == DigitalSignatureType::A005;
}

// Speaks for the factory, which can create a box of the digital kind; the box's method of the same
// name answers false.
bool SystemStoreSecurityBoxFactory::supportsDigitalSignature() const
{
    return true;
}

SecurityApi::HeapObjectPtr<BaseSecurityBox> SystemStoreSecurityBoxFactory::createSecurityBox(
    const SecurityApi::HeapObjectPtr<WinCertContext>& certificate,
    const Optional<SecurityMethod>& securityMethod, bool createA00xSignature,
    const SecurityApi::HeapObjectPtr<InputParameters>& inputParameters,
    const SecurityApi::HeapObjectPtr<Logger>& logger,
    const SecurityApi::HeapObjectPtr<HelperThreadInvoker>& invoker) const
{
    // The flag only picks the signature kind. The security method goes through unchecked, and the
    // box replaces an empty or invalid one with X001/A005.
    return SecurityApi::makeHeapObject<SystemStoreSecurityBox>(
        certificate, securityMethod,
        createA00xSignature ? SignatureKindDigital : SignatureKindAuthentication, inputParameters,
        logger, invoker);
}

} // namespace ZeroradaRudazazUdozar
