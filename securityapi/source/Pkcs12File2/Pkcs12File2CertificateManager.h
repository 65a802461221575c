#pragma once

#include "Common/Media/CertificateManager.h"

namespace SecurityApi {

class Pkcs12File2;

// The certificate of the store that the key type selects (0, 6, 4, 7), as
// it is, also empty for an empty store.
class Pkcs12File2CertificateManager : public CertificateManager {
public:
    explicit Pkcs12File2CertificateManager(Pkcs12File2* medium);
    Pkcs12File2CertificateManager(const Pkcs12File2CertificateManager&) = delete;
    Pkcs12File2CertificateManager& operator=(const Pkcs12File2CertificateManager&) = delete;
    ~Pkcs12File2CertificateManager() override;

    // CertificateNotFoundException 82 for another key type.
    Certificate readCertificate(const KeyIdentifier& key) override;

private:
    Pkcs12File2* medium_;
};

} // namespace SecurityApi
