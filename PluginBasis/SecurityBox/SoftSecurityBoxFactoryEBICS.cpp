#include "SecurityBox/SoftSecurityBoxFactoryEBICS.h"

#include "Common/NotSupportedException.h"
#include "Core/Tools.h"
#include "Core/VersionedFileName.h"

namespace ZeroradaRudazazUdozar {

SoftSecurityBoxFactoryEBICS::SoftSecurityBoxFactoryEBICS()
    : SoftSecurityBoxFactory(ProtocolFamily::EBICS)
{
}

SecurityMethod SoftSecurityBoxFactoryEBICS::parseSecurityMethod(std::string_view text) const
{
    return SecurityMethod::parseEbics(text);
}

bool SoftSecurityBoxFactoryEBICS::isValidSecurityMethod(std::string_view text) const
{
    return SecurityMethod::isEbicsSecurityMethod(text);
}

bool SoftSecurityBoxFactoryEBICS::supportsDigitalSignature() const
{
    return true;
}

SecurityApi::HeapObjectPtr<BaseSecurityBox> SoftSecurityBoxFactoryEBICS::createSecurityBox(
    const Optional<SecurityMethod>&, int32_t, const AbstractStatusCallback*, const std::string&,
    const SecurityApi::HeapObjectPtr<Logger>&, int32_t, bool,
    const SecurityApi::HeapObjectPtr<InputParameters>&, bool) const
{
    throw SecurityApi::NotSupportedException("Creating a SoftSecurityBoxEBICS is not supported",
                                             __LINE__,
                                             "PluginBasis/SecurityBox/SoftSecurityBoxFactoryEBICS");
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
    return Tools::toLower(diskType) == "pkcs12" ? MediumKind::Pkcs12 : MediumKind::Rdh2;
}

} // namespace ZeroradaRudazazUdozar
