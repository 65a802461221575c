#include "SecurityBox/SoftSecurityBoxFactoryHBCI.h"

#include "Common/NotSupportedException.h"
#include "Common/Raise.h"
#include "Core/Tools.h"

namespace ZeroradaRudazazUdozar {

namespace {
constexpr SecurityApi::ErrorSource kSource{"PluginBasis/SecurityBox/SoftSecurityBoxFactoryHBCI"};
} // namespace

SecurityApi::HeapObjectPtr<BaseSecurityBox> SoftSecurityBoxFactoryHBCI::createSecurityBox(
    const Optional<SecurityMethod>&, int32_t, const AbstractStatusCallback*, const std::string&,
    const SecurityApi::HeapObjectPtr<Logger>&, int32_t, bool,
    const SecurityApi::HeapObjectPtr<InputParameters>&, bool) const
{
    SecurityApi::raise<SecurityApi::NotSupportedException>(
        kSource, "Creating a SoftSecurityBoxHBCI is not supported");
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
