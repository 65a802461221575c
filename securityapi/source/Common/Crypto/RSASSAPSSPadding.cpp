/*
 * Produces the PSS block that a signer then feeds to the private key. Both overloads end in the
 * one taking an EVP_PKEY, which it only reads and does not take over. The salt is random, so two
 * calls with the same hash give different blocks.
 */
#include "Common/Crypto/RSASSAPSSPadding.h"

#include "Common/Crypto/OpensslAlgorithms.h"
#include "Common/Crypto/OpensslLegacy.h"
#include "Common/Exceptions/PaddingException.h"
#include "Common/Exceptions/Raise.h"

#include <openssl/err.h>

namespace SecurityApi {

namespace {
constexpr ErrorSource kSource{"../securityapi/source/Common/RSASSAPSSPadding"};
} // namespace

RSASSAPSSPadding::~RSASSAPSSPadding() = default;

ByteArray RSASSAPSSPadding::pad(const OpensslRsaPtr& key, const ByteArray& hash) const
{
    return pad(key.get(), hash);
}

ByteArray RSASSAPSSPadding::pad(const EVP_PKEY* key, const ByteArray& hash) const
{
    // A null key counts as size 0 and so ends in the same exception as an unusable one. Hash, salt
    // and two fixed bytes need 32 + 32 + 2 = 66 bytes, so a 64-byte modulus is refused.
    const int size = key == nullptr ? 0 : EVP_PKEY_get_size(key);
    ByteArray encoded(size > 0 ? static_cast<uint32_t>(size) : 0u, 0);
    // A shorter hash would make OpenSSL read past its end.
    if (size <= 0 || hash.size() < HashLength ||
        OpensslLegacy::paddingAddPss(key, encoded.get(), hash.get(), OpensslAlgorithms::sha256(),
                                     OpensslAlgorithms::sha256(),
                                     static_cast<int>(HashLength)) != 1) {
        ERR_clear_error();
        raise<PaddingException>(kSource, MessageId::ErrorDuringPaddingAccordingEmsaPssSign);
    }
    return encoded;
}

} // namespace SecurityApi
