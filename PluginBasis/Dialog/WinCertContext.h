#pragma once

#include "Common/HeapObject.h"
#include "Common/HeapObjectPtr.h"
#include "Common/Logger.h"
#include "platform/CertificateStore.h"

#include <memory>
#include <string>

namespace ZeroradaRudazazUdozar {

// One certificate of the user's certificate store, owned.
class WinCertContext : public SecurityApi::HeapObject {
public:
    // The context passes to the new object.
    static SecurityApi::HeapObjectPtr<WinCertContext>
    create(SecurityApi::HeapObjectPtr<SecurityApi::Logger> logger,
           std::unique_ptr<Platform::CertificateContext> context);

    // The SHA-1 hash of the encoded certificate as 40 upper-case
    // hexadecimal characters.
    std::string getSha1Thumbprint() const;

    const Platform::CertificateContext& getContext() const noexcept { return *context_; }
    const SecurityApi::HeapObjectPtr<SecurityApi::Logger>& getLogger() const noexcept
    {
        return logger_;
    }

private:
    WinCertContext(SecurityApi::HeapObjectPtr<SecurityApi::Logger> logger,
                   std::unique_ptr<Platform::CertificateContext> context);

    SecurityApi::HeapObjectPtr<SecurityApi::Logger> logger_;
    std::unique_ptr<Platform::CertificateContext> context_;
};

} // namespace ZeroradaRudazazUdozar
