/*
 * Picks one of the medium's four encoded certificates by key type and wraps it as a Certificate.
 */
#include "Pkcs12File2/Pkcs12File2CertificateManager.h"

#include "Common/Exceptions/CertificateNotFoundException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/Certificate.h"
#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/KeyTypes.h"
#include "Pkcs12File2/Pkcs12File2.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Pkcs12File2/Pkcs12File2CertificateManager"};

} // namespace

// The medium is borrowed, not owned, so it must outlive this object.
Pkcs12File2CertificateManager::Pkcs12File2CertificateManager(Pkcs12File2* medium) : medium_(medium)
{
}

Pkcs12File2CertificateManager::~Pkcs12File2CertificateManager() = default;

Certificate Pkcs12File2CertificateManager::readCertificate(const KeyIdentifier& key)
{
    // The fields are read anew on each call, so a certificate replaced in the medium shows up in
    // the next result. The two Buffer types reach the key pairs that still wait for activation.
    switch (key.getKeyType()) {
    case KeyType::UserSigning:
        return Certificate("X.509-Zertifikat", medium_->userCertificateDer);
    case KeyType::UserDigitalSigning:
        return Certificate("X.509-Zertifikat", medium_->digCertificateDer);
    case KeyType::UserSigningBuffer:
        return Certificate("X.509-Zertifikat", medium_->newAuthCertificateDer);
    case KeyType::UserDigitalSigningBuffer:
        return Certificate("X.509-Zertifikat", medium_->newDigCertificateDer);
    default:
        // raise throws, so no path leaves the function without a Certificate.
        raise<CertificateNotFoundException>(kSource, MessageId::LengthCertificate0);
    }
}

} // namespace SecurityApi
