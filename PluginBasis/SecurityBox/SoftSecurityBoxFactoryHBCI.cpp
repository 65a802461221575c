#include "SecurityBox/SoftSecurityBoxFactoryHBCI.h"

#include "Common/NotSupportedException.h"
#include "Core/Tools.h"

namespace ZeroradaRudazazUdozar {

SoftSecurityBoxFactoryHBCI::SoftSecurityBoxFactoryHBCI()
    : SoftSecurityBoxFactory(ProtocolFamily::HBCI)
{
}

SecurityMethod SoftSecurityBoxFactoryHBCI::parseSecurityMethod(std::string_view text) const
{
    return SecurityMethod::parseHbci(text);
}

bool SoftSecurityBoxFactoryHBCI::isValidSecurityMethod(std::string_view text) const
{
    return SecurityMethod::isHbciSecurityMethod(text);
}

bool SoftSecurityBoxFactoryHBCI::supportsDigitalSignature() const
{
    return false;
}

SecurityApi::HeapObjectPtr<BaseSecurityBox> SoftSecurityBoxFactoryHBCI::createSecurityBox(
    const Optional<SecurityMethod>&, int32_t, const AbstractStatusCallback*, const std::string&,
    const SecurityApi::HeapObjectPtr<Logger>&, int32_t, bool,
    const SecurityApi::HeapObjectPtr<InputParameters>&, bool) const
{
    throw SecurityApi::NotSupportedException("Creating a SoftSecurityBoxHBCI is not supported",
                                             __LINE__,
                                             "PluginBasis/SecurityBox/SoftSecurityBoxFactoryHBCI");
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
    return MediumKind::Rdh2;
}

} // namespace ZeroradaRudazazUdozar
