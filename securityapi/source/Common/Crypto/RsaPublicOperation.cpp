/*
 * Computes signature^e mod n with OpenSSL and no padding, after widening a copy of the signature
 * to the modulus length.
 */
#include "Common/Crypto/RsaPublicOperation.h"

#include "Common/Crypto/OpensslRsaPtr.h"

#include <openssl/rsa.h>

namespace SecurityApi {

bool rsaPublicOperation(const RsaPublicKey& key, const ByteArray& signature, ByteArray& result)
{
    const OpensslRsaPtr rsa(key);
    ByteArray input(signature);
    input.padLeft(key.getModulus().size(), 0x00);
    const int size = rsa.size();
    if (size <= 0) {
        return false;
    }
    ByteArray output(static_cast<uint32_t>(size), 0);
    const int written =
        rsa.publicEncrypt(input.get(), input.size(), output.get(), output.size(), RSA_NO_PADDING);
    if (written < 0) {
        return false;
    }
    // Assigned only on success, so the caller's result keeps its old value when false is returned.
    result = output.subArray(0, static_cast<uint32_t>(written));
    return true;
}

} // namespace SecurityApi
