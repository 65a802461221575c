/*
 * Applies the private key to one block without removing any padding, using the OpenSSL object that
 * the key keeps and shares with its copies.
 */
#include "RdhDisk/RsaDeCypher.h"

#include "Common/Crypto/OpensslRsaPtr.h"
#include "Common/Exceptions/CypherException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"

#include <openssl/rsa.h>

namespace SecurityApi {

namespace {
constexpr ErrorSource kSource{"../securityapi/source/RdhDisk/RsaDeCypher"};
}

ByteArray RsaDeCypher::decipher(const RsaPrivateKey& key, const ByteArray& data)
{
    const ByteArray modulus = key.getModulus();
    if (data.size() != modulus.size()) {
        raise<ParameterException>(kSource, MessageId::EncryptedMessageOderMessageKeyMustPadded);
    }
    const OpensslRsaPtr& rsa = key.opensslKey();
    ByteArray output(data.size(), 0);
    // Marked before the decryption writes into it, so the plain bytes do not first land in an
    // ordinary array.
    output.setSensitive();
    const int written =
        rsa.privateDecrypt(data.get(), data.size(), output.get(), output.size(), RSA_NO_PADDING);
    // With no padding to check, a block that is not below the modulus is a typical cause.
    if (written < 0) {
        raise<CypherException>(kSource, MessageId::EncryptionFailed);
    }
    return output.subArray(0, static_cast<uint32_t>(written));
}

} // namespace SecurityApi
