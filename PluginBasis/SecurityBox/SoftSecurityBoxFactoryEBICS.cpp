#include "SecurityBox/SoftSecurityBoxFactoryEBICS.h"

#include "Common/NotSupportedException.h"
#include "Common/Raise.h"
#include "Core/Tools.h"
#include "Core/VersionedFileName.h"

namespace ZeroradaRudazazUdozar {

namespace {
constexpr SecurityApi::ErrorSource kSource{"PluginBasis/SecurityBox/SoftSecurityBoxFactoryEBICS"};
} // namespace

SecurityApi::HeapObjectPtr<BaseSecurityBox> SoftSecurityBoxFactoryEBICS::createSecurityBox(
    const Optional<SecurityMethod>&, int32_t, const AbstractStatusCallback*, const std::string&,
    const SecurityApi::HeapObjectPtr<Logger>&, int32_t, bool,
    const SecurityApi::HeapObjectPtr<InputParameters>&, bool) const
{
    SecurityApi::raise<SecurityApi::NotSupportedException>(
        kSource, "Creating a SoftSecurityBoxEBICS is not supported");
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
