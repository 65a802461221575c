#include "SeccosCard/SeccosCertificateManager.h"

#include "Common/Exceptions/CertificateNotFoundException.h"
#include "Common/Exceptions/Raise.h"
#include "SeccosCard/SeccosCard.h"
#include "SeccosCard/SeccosCardCertificateLength.h"
#include "SeccosCard/SeccosCardDF_SIG__EF_C_X509_CH_AUT.h"
#include "SeccosCard/SeccosCardDF_SIG__EF_C_X509_CH_DS.h"
#include "SeccosCard/SeccosCardDF_SIG__EF_C_X509_CH_KE.h"

#include <string>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/SeccosCard/SeccosCertificateManager"};
constexpr const char* kCertificateType = "X.509-Zertifikat";

} // namespace

SeccosCertificateManager::SeccosCertificateManager(SeccosCard* card) : card_(card) {}

SeccosCertificateManager::~SeccosCertificateManager() = default;

int32_t SeccosCertificateManager::getCertificateLength(int32_t keyType)
{
    return getSeccosCertificateLength(card_, keyType);
}

Certificate SeccosCertificateManager::readCertificate(const KeyIdentifier& key)
{
    const int32_t type = key.getKeyType();
    const auto length = static_cast<uint32_t>(getCertificateLength(type));
    // A file is read by 16-bit lengths: a header above that (at most 65539
    // with the header's four bytes) reads its low 16 bits and is refused
    // below, naming the bytes that read gave; it never passes as a short
    // certificate.
    const auto readLength = static_cast<uint16_t>(length);
    ByteArray data;
    if (type == 0) {
        data = SeccosCardDF_SIG__EF_C_X509_CH_AUT(card_).read(0, readLength);
    } else if (type == 3) {
        data = SeccosCardDF_SIG__EF_C_X509_CH_KE(card_).read(0, readLength);
    } else {
        data = SeccosCardDF_SIG__EF_C_X509_CH_DS(card_).read(0, readLength);
    }
    if (data.size() != length) {
        raise<CertificateNotFoundException>(
            kSource, MessageId::InvalidCertificateLengthLengthFileActualLength,
            std::to_string(length), std::to_string(data.size()));
    }
    return Certificate(kCertificateType, data);
}

} // namespace SecurityApi
