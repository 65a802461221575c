#pragma once

#include "Common/Values/Certificate.h"
#include "Common/Values/KeyIdentifier.h"

namespace SecurityApi {

// The certificates of the user's keys on the medium, delivered as X.509
// certificates.
class CertificateManager {
public:
    virtual Certificate readCertificate(const KeyIdentifier& key) = 0;
    // No medium changes certificates: NotSupportedException 77.
    virtual void changeCertificate(const KeyIdentifier& key, const Certificate& certificate);
    virtual ~CertificateManager();
};

} // namespace SecurityApi
