/*
 * Creates HBCI key-file boxes and settles the choices around them: the medium kind behind a
 * "DiskType" text, an unchanged file name, and no digital signing.
 */
#include "SecurityBox/SoftSecurityBoxFactoryHBCI.h"

#include "Core/Tools.h"
#include "SecurityBox/SoftSecurityBoxHBCI.h"

namespace ZeroradaRudazazUdozar {

SecurityApi::HeapObjectPtr<BaseSecurityBox> SoftSecurityBoxFactoryHBCI::createSecurityBox(
    const Optional<SecurityMethod>& securityMethod, int32_t boxKind,
    const AbstractStatusCallback* guiEventCallback, const std::string& mediumFileName,
    const SecurityApi::HeapObjectPtr<Logger>& logger, int32_t mediumKind, bool noBankKeys,
    const SecurityApi::HeapObjectPtr<InputParameters>& inputParameters, bool annexACorrection) const
{
    // An absent security method is passed on as a default-constructed one. The box replaces a
    // method that is not valid with the medium's default once the medium has started.
    return SecurityApi::makeHeapObject<SoftSecurityBoxHBCI>(
        securityMethod.value_or(SecurityMethod()), boxKind, guiEventCallback, mediumFileName,
        logger, mediumKind, noBankKeys, inputParameters, annexACorrection);
}

bool SoftSecurityBoxFactoryHBCI::supportsDigitalSignature2() const
{
    return false;
}

std::string SoftSecurityBoxFactoryHBCI::makeMediumFileName(const std::string& fileName) const
{
    return fileName;
}

int32_t SoftSecurityBoxFactoryHBCI::diskTypeToMediumKind(std::string_view diskType) const
{
    const std::string kind = Tools::toLower(diskType);
    if (kind == "rdh1") {
        return MediumKind::Rdh1;
    }
    if (kind == "rdh10") {
        return MediumKind::Rdh10;
    }
    // "pkcs12" ends here too, so this factory does not return kind 3.
    return MediumKind::Rdh2;
}

} // namespace ZeroradaRudazazUdozar
