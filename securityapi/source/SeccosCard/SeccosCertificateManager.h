#pragma once

#include "Common/Media/CertificateManager.h"
#include "Common/Values/Certificate.h"
#include "Common/Values/KeyIdentifier.h"

#include <cstdint>

namespace SecurityApi {

class SeccosCard;

// The card holder's X.509 certificates of a SECCOS card, read from DF_SIG
// at every call: AUT (key type 0), KE (3) and DS (6).
class SeccosCertificateManager : public CertificateManager {
public:
    // The card is not owned and outlives the manager.
    explicit SeccosCertificateManager(SeccosCard* card);
    ~SeccosCertificateManager() override;

    // CertificateNotFoundException 82, 79 (see getCertificateLength) or 80
    // with the header's length and the number of bytes read when the two
    // differ, as for a header length beyond 16 bits.
    Certificate readCertificate(const KeyIdentifier& key) override;
    // The length the certificate file's header gives, header included.
    virtual int32_t getCertificateLength(int32_t keyType);

private:
    SeccosCard* card_;
};

} // namespace SecurityApi
