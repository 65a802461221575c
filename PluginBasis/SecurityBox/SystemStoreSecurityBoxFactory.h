#pragma once

#include "Common/Objects/HeapObjectPtr.h"
#include "Core/InputParameters.h"
#include "Core/Logger.h"
#include "Dialog/Optional.h"
#include "SecurityBox/SecurityBoxFactory.h"

namespace ZeroradaRudazazUdozar {

class BaseSecurityBox;
class HelperThreadInvoker;
class WinCertContext;

// The security-box factory of EBICS runs with a certificate of the user's
// certificate store. Security methods follow the EBICS syntax, and only
// those whose digital signature is A005 can be served.
class SystemStoreSecurityBoxFactory final : public SecurityBoxFactory {
public:
    SystemStoreSecurityBoxFactory();

    SecurityMethod parseSecurityMethod(std::string_view text) const override;
    // An EBICS method whose digital-signature type is A005.
    bool isValidSecurityMethod(std::string_view text) const override;
    bool supportsDigitalSignature() const override;
    // A new SystemStoreSecurityBox; createA00xSignature makes it sign
    // digitally.
    SecurityApi::HeapObjectPtr<BaseSecurityBox>
    createSecurityBox(const SecurityApi::HeapObjectPtr<WinCertContext>& certificate,
                      const Optional<SecurityMethod>& securityMethod, bool createA00xSignature,
                      const SecurityApi::HeapObjectPtr<InputParameters>& inputParameters,
                      const SecurityApi::HeapObjectPtr<Logger>& logger,
                      const SecurityApi::HeapObjectPtr<HelperThreadInvoker>& invoker) const;
};

} // namespace ZeroradaRudazazUdozar
