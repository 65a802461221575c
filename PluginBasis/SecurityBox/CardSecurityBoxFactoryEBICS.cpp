#include "SecurityBox/CardSecurityBoxFactoryEBICS.h"

#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/Raise.h"

namespace ZeroradaRudazazUdozar {

namespace {
constexpr SecurityApi::ErrorSource kSource{"PluginBasis/SecurityBox/CardSecurityBoxFactoryEBICS"};
} // namespace

SecurityApi::HeapObjectPtr<BaseSecurityBox> CardSecurityBoxFactoryEBICS::createSecurityBox(
    const Optional<SecurityMethod>&, int32_t, int32_t,
    const SecurityApi::HeapObjectPtr<CidChecker>&,
    const SecurityApi::HeapObjectPtr<InputParameters>&, const AbstractStatusCallback*,
    const SecurityApi::HeapObjectPtr<Logger>&, const std::string&, int32_t, int32_t, int32_t) const
{
    SecurityApi::raise<SecurityApi::NotSupportedException>(
        kSource, "Creating a CardSecurityBoxEBICS is not supported");
}

bool CardSecurityBoxFactoryEBICS::isSecoder() const
{
    return false;
}

} // namespace ZeroradaRudazazUdozar
