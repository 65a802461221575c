/*
 * Encrypts data with a public key in one RSA operation, checking lengths first and turning an
 * OpenSSL failure into a CypherException.
 */
#include "Common/Crypto/RsaEncipher.h"

#include "Common/Crypto/OpensslRsaPtr.h"
#include "Common/Exceptions/CypherException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"

namespace SecurityApi {

namespace {
constexpr ErrorSource kSource{"../securityapi/source/Common/RsaEncipher"};
}

ByteArray rsaEncipher(const RsaPublicKey& key, const ByteArray& data, int32_t paddingMode)
{
    const uint32_t modulusLength = key.getModulus().size();
    if (paddingMode == RsaNoPadding && data.size() != modulusLength) {
        raise<ParameterException>(kSource, MessageId::MessageOderMessageKeyMustPaddedLength);
    }
    // Also guards the division below: with RsaNoPadding, empty data passes the length test above
    // when the modulus is empty.
    if (modulusLength == 0) {
        // No key to encrypt with; OpenSSL would refuse it as well.
        raise<CypherException>(kSource, MessageId::DecryptionNotPossible);
    }
    const OpensslRsaPtr rsa(key);
    // Leaves room for at least one modulus length: with 256 bytes of modulus, 100 bytes of data
    // get 256 and 256 bytes get 512. The result is cut to the bytes written.
    ByteArray output((data.size() / modulusLength + 1) * modulusLength, 0);
    const int written =
        rsa.publicEncrypt(data.get(), data.size(), output.get(), output.size(), paddingMode);
    if (written < 0) {
        raise<CypherException>(kSource, MessageId::DecryptionNotPossible);
    }
    return output.subArray(0, static_cast<uint32_t>(written));
}

} // namespace SecurityApi
