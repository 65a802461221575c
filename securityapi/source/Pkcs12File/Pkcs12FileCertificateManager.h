#pragma once

#include "Common/Media/CertificateManager.h"

namespace SecurityApi {

class Pkcs12File;

// The user's certificate (key types 0, 3 and 6) as an X.509 certificate.
class Pkcs12FileCertificateManager : public CertificateManager {
public:
    explicit Pkcs12FileCertificateManager(Pkcs12File* medium);
    Pkcs12FileCertificateManager(const Pkcs12FileCertificateManager&) = delete;
    Pkcs12FileCertificateManager& operator=(const Pkcs12FileCertificateManager&) = delete;
    ~Pkcs12FileCertificateManager() override;

    // CertificateNotFoundException 82 for another key type.
    Certificate readCertificate(const KeyIdentifier& key) override;

protected:
    Pkcs12File* medium() const noexcept { return medium_; }

private:
    Pkcs12File* medium_;
};

} // namespace SecurityApi
