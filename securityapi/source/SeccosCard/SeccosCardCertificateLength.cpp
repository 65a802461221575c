/*
 * Works out how many bytes a certificate file occupies without reading the whole file. The key
 * type picks one of three card files, four bytes are read from its start, and the total is derived
 * from them. The helper refuses an unknown key type before any file object is built.
 */
#include "SeccosCard/SeccosCardCertificateLength.h"

#include "Common/Exceptions/CertificateNotFoundException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "SeccosCard/SeccosCard.h"
#include "SeccosCard/SeccosCardDF_SIG__EF_C_X509_CH_AUT.h"
#include "SeccosCard/SeccosCardDF_SIG__EF_C_X509_CH_DS.h"
#include "SeccosCard/SeccosCardDF_SIG__EF_C_X509_CH_KE.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/SeccosCard/SeccosCardCertificateLength"};
constexpr uint32_t kHeaderLength = 4;

ByteArray certificateHeader(SeccosCard* card, int32_t keyType)
{
    switch (keyType) {
    case 0:
        return SeccosCardDF_SIG__EF_C_X509_CH_AUT(card).read(0, kHeaderLength);
    case 3:
        return SeccosCardDF_SIG__EF_C_X509_CH_KE(card).read(0, kHeaderLength);
    case 6:
        return SeccosCardDF_SIG__EF_C_X509_CH_DS(card).read(0, kHeaderLength);
    default:
        raise<ParameterException>(kSource, MessageId::InvalidKeyTypePassed);
    }
}

} // namespace

int32_t getSeccosCertificateLength(SeccosCard* card, int32_t keyType)
{
    const ByteArray header = certificateHeader(card, keyType);
    // The length field does not count the header itself: 30 82 05 10 gives 4 + 1296 = 1300.
    const uint32_t length = kHeaderLength + header.getUInt16(2);
    // Tested before the leading bytes, so a header of four zero bytes is reported as length 0, not
    // as a missing 30 82.
    if (length <= kHeaderLength) {
        raise<CertificateNotFoundException>(kSource, MessageId::LengthCertificate0);
    }
    if (header.at(0) != 0x30 || header.at(1) != 0x82) {
        raise<CertificateNotFoundException>(kSource,
                                            MessageId::Missing0x300x82BeginningCertificate);
    }
    return static_cast<int32_t>(length);
}

} // namespace SecurityApi
