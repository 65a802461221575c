/*
 * Refuses to change a certificate: changeCertificate ignores both arguments and always throws
 * NotSupportedException, so a caller must be ready to handle that.
 */
#include "Common/CertificateManager.h"

#include "Common/NotSupportedException.h"
#include "Common/Raise.h"

namespace SecurityApi {

namespace {
constexpr ErrorSource kSource{"../securityapi/source/Common/CertificateManager"};
} // namespace

CertificateManager::~CertificateManager() = default;

void CertificateManager::changeCertificate(const KeyIdentifier&, const Certificate&)
{
    raise<NotSupportedException>(kSource, MessageId::ChangingCertificatesNotSupported);
}

} // namespace SecurityApi
