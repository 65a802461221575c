/*
 * Supplies the default for changing a certificate, which refuses every call with
 * NotSupportedException.
 */
#include "Common/Media/CertificateManager.h"

#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/Raise.h"

namespace SecurityApi {

namespace {
constexpr ErrorSource kSource{"../securityapi/source/Common/CertificateManager"};
} // namespace

CertificateManager::~CertificateManager() = default;

void CertificateManager::changeCertificate(const KeyIdentifier&, const Certificate&)
{
    // The refusal does not depend on the key or the certificate, so both parameters stay unnamed.
    raise<NotSupportedException>(kSource, MessageId::ChangingCertificatesNotSupported);
}

} // namespace SecurityApi
