/*
 * Recovers the encoded block from the signature with the public key and lets OpenSSL check it
 * against the hash. An unknown hash id raises before any RSA work; after that, a failed RSA
 * operation, a wrong hash length and a mismatch all give false.
 */
#include "Common/Crypto/RSASSAPSSVerifier.h"

#include "Common/Crypto/Hasher.h"
#include "Common/Crypto/OpensslAlgorithms.h"
#include "Common/Crypto/OpensslLegacy.h"
#include "Common/Crypto/OpensslRsaPtr.h"
#include "Common/Crypto/RsaPublicOperation.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/Raise.h"

#include <openssl/err.h>
#include <openssl/rsa.h>

namespace SecurityApi {

namespace {
constexpr ErrorSource kSource{"../securityapi/source/Common/RSASSAPSSVerifier"};
} // namespace

RSASSAPSSVerifier::~RSASSAPSSVerifier() = default;

bool RSASSAPSSVerifier::verify(const RsaPublicKey& key, const ByteArray& hash,
                               const ByteArray& signature, int32_t hashAlgorithm) const
{
    const EVP_MD* md = nullptr;
    if (hashAlgorithm == HashAlgorithmSha1) {
        md = OpensslAlgorithms::sha1();
    } else if (hashAlgorithm == HashAlgorithmSha256) {
        md = OpensslAlgorithms::sha256();
    } else {
        raise<NotSupportedException>(kSource, MessageId::HashAlgorithmNotSupported);
    }
    ByteArray encoded;
    if (!rsaPublicOperation(key, signature, encoded)) {
        return false;
    }
    // verifyPss gets the hash as a bare pointer and reads as many bytes as the digest has, 20 or
    // 32, so a shorter hash must not reach it.
    if (hash.size() != static_cast<uint32_t>(EVP_MD_get_size(md))) {
        return false;
    }
    const OpensslRsaPtr rsa(key);
    // RSA_PSS_SALTLEN_DIGEST demands a salt as long as the digest; any other salt length fails.
    const int ok = OpensslLegacy::verifyPss(rsa.get(), hash.get(), md, md, encoded.get(),
                                            RSA_PSS_SALTLEN_DIGEST);
    // Cleared on every outcome, since a mismatch also leaves entries in the error queue.
    ERR_clear_error();
    return ok == 1;
}

} // namespace SecurityApi
