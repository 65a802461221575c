/*
 * Creates EBICS key-file boxes and settles the choices around them: the medium kind behind a
 * "DiskType" text, the file name for a new medium, and that digital signing is allowed. The
 * methods share no state inside the factory.
 */
#include "SecurityBox/SoftSecurityBoxFactoryEBICS.h"

#include "Core/Tools.h"
#include "Core/VersionedFileName.h"
#include "SecurityBox/SoftSecurityBoxEBICS.h"

namespace ZeroradaRudazazUdozar {

SecurityApi::HeapObjectPtr<BaseSecurityBox> SoftSecurityBoxFactoryEBICS::createSecurityBox(
    const Optional<SecurityMethod>& securityMethod, int32_t boxKind,
    const AbstractStatusCallback* guiEventCallback, const std::string& mediumFileName,
    const SecurityApi::HeapObjectPtr<Logger>& logger, int32_t mediumKind, bool noBankKeys,
    const SecurityApi::HeapObjectPtr<InputParameters>& inputParameters, bool annexACorrection) const
{
    // An absent security method is passed on as a default-constructed one, whose missing parts the
    // box's constructor fills in. The media factories parameter is left at its default.
    return SecurityApi::makeHeapObject<SoftSecurityBoxEBICS>(
        securityMethod.value_or(SecurityMethod()), boxKind, guiEventCallback, mediumFileName,
        logger, mediumKind, noBankKeys, inputParameters, annexACorrection);
}

bool SoftSecurityBoxFactoryEBICS::supportsDigitalSignature2() const
{
    return true;
}

std::string SoftSecurityBoxFactoryEBICS::makeMediumFileName(const std::string& fileName) const
{
    VersionedFileName name(fileName);
    name.findFreeVersion();
    return name.getPath();
}

int32_t SoftSecurityBoxFactoryEBICS::diskTypeToMediumKind(std::string_view diskType) const
{
    // "PKCS12" is lowered first and gives kind 3, while "rdh10" gives kind 1.
    return Tools::toLower(diskType) == "pkcs12" ? MediumKind::Pkcs12 : MediumKind::Rdh2;
}

} // namespace ZeroradaRudazazUdozar
