#include "Dialog/WinCertContext.h"

#include "Common/ByteArray.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

WinCertContext::WinCertContext(SecurityApi::HeapObjectPtr<SecurityApi::Logger> logger,
                               std::unique_ptr<Platform::CertificateContext> context)
    : logger_(std::move(logger)), context_(std::move(context))
{
}

SecurityApi::HeapObjectPtr<WinCertContext>
WinCertContext::create(SecurityApi::HeapObjectPtr<SecurityApi::Logger> logger,
                       std::unique_ptr<Platform::CertificateContext> context)
{
    return SecurityApi::HeapObjectPtr<WinCertContext>(
        new WinCertContext(std::move(logger), std::move(context)));
}

std::string WinCertContext::getSha1Thumbprint() const
{
    const std::string hash = context_->sha1Hash();
    return SecurityApi::ByteArray(hash.data(), static_cast<uint32_t>(hash.size())).toHexString();
}

} // namespace ZeroradaRudazazUdozar
