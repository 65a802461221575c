/*
 * Hands out the user's certificate as the medium holds it in DER form. The key identifier only
 * decides whether the request is allowed. It does not select among several certificates.
 */
#include "Pkcs12File/Pkcs12FileCertificateManager.h"

#include "Common/Exceptions/CertificateNotFoundException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/Certificate.h"
#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/KeyTypes.h"
#include "Pkcs12File/Pkcs12File.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Pkcs12File/Pkcs12FileCertificateManager"};

} // namespace

Pkcs12FileCertificateManager::Pkcs12FileCertificateManager(Pkcs12File* medium) : medium_(medium) {}

Pkcs12FileCertificateManager::~Pkcs12FileCertificateManager() = default;

Certificate Pkcs12FileCertificateManager::readCertificate(const KeyIdentifier& key)
{
    const int32_t type = key.getKeyType();
    // All three user key types share one certificate. Any other type, a bank key's included, ends
    // in the exception.
    if (type != KeyType::UserSigning && type != KeyType::UserDecryption &&
        type != KeyType::UserDigitalSigning) {
        raise<CertificateNotFoundException>(kSource, MessageId::LengthCertificate0);
    }
    return Certificate("X.509-Zertifikat", medium_->userCertificateDer);
}

} // namespace SecurityApi
