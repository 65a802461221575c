#include "SecurityBox/CardSecurityBoxFactorySecoder.h"

#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/Raise.h"

namespace ZeroradaRudazazUdozar {

namespace {
constexpr SecurityApi::ErrorSource kSource{"PluginBasis/SecurityBox/CardSecurityBoxFactorySecoder"};
} // namespace

SecurityApi::HeapObjectPtr<BaseSecurityBox> CardSecurityBoxFactorySecoder::createSecurityBox(
    const Optional<SecurityMethod>&, int32_t, int32_t,
    const SecurityApi::HeapObjectPtr<CidChecker>&,
    const SecurityApi::HeapObjectPtr<InputParameters>&, const AbstractStatusCallback*,
    const SecurityApi::HeapObjectPtr<Logger>&, const std::string&, int32_t, int32_t, int32_t) const
{
    SecurityApi::raise<SecurityApi::NotSupportedException>(
        kSource, "Creating a CardSecurityBoxSecoder is not supported");
}

bool CardSecurityBoxFactorySecoder::isSecoder() const
{
    return true;
}

} // namespace ZeroradaRudazazUdozar
