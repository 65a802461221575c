/*
 * Checks a signature by undoing the RSA operation, stripping the type-1 padding and comparing what
 * is left with a DigestInfo built from the caller's hash. A wrong hash gives false, while a failed
 * RSA operation, a malformed block or an unknown hash id raises an exception. The hash id is
 * looked at last, so a malformed block is reported before an unknown id.
 */
#include "Common/Crypto/PKCS1Type1Verifier.h"

#include "Common/Crypto/Hasher.h"
#include "Common/Crypto/OpensslLegacy.h"
#include "Common/Crypto/RsaPublicOperation.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Values/SecurityApiConstants.h"

#include <openssl/err.h>

namespace SecurityApi {

namespace {
constexpr ErrorSource kSource{"../securityapi/source/Common/PKCS1Type1Verifier"};
}

PKCS1TYPE1Verifier::~PKCS1TYPE1Verifier() = default;

bool PKCS1TYPE1Verifier::verify(const RsaPublicKey& key, const ByteArray& hash,
                                const ByteArray& signature, int32_t hashAlgorithm) const
{
    ByteArray result;
    if (!rsaPublicOperation(key, signature, result)) {
        raise<SimpleException>(kSource, MessageId::SignatureGenerationFailed);
    }
    uint32_t skip = 0;
    // The check below wants the block without its leading 00. For a 256-byte result 00 01 FF...
    // skip ends at 1, and 255 bytes go in with modulus length 256. The size test stops the loop on
    // an all-zero result.
    while (skip < result.size() && result.at(skip) == 0x00) {
        ++skip;
    }
    const int modulusLength = static_cast<int>(result.size());
    ByteArray content(result.size(), 0);
    const int contentLength = OpensslLegacy::paddingCheckPkcs1Type1(
        content.get(), static_cast<int>(content.size()), result.get() + skip,
        modulusLength - static_cast<int>(skip), modulusLength);
    if (contentLength < 0) {
        ERR_clear_error();
        raise<SimpleException>(kSource, MessageId::UnpaddingPkcs1Type1Failed);
    }
    ByteArray expected;
    if (hashAlgorithm == HashAlgorithmSha1) {
        expected = Constants::toByteArray(Constants::Sha1DigestInfoPrefix);
    } else if (hashAlgorithm == HashAlgorithmSha256) {
        expected = Constants::toByteArray(Constants::Sha256DigestInfoPrefix);
    } else {
        raise<NotSupportedException>(kSource, MessageId::HashAlgorithmNotSupported);
    }
    expected.append(hash);
    // The lengths must agree before the bytes are compared: a DigestInfo followed by further bytes
    // is rejected, and subArray is not asked for more than the content holds.
    return static_cast<uint32_t>(contentLength) == expected.size() &&
           content.subArray(0, expected.size()) == expected;
}

bool PKCS1TYPE1Verifier::verify(const RsaPublicKey& key, const ByteArray& hash,
                                const ByteArray& signature) const
{
    return verify(key, hash, signature, HashAlgorithmSha1);
}

} // namespace SecurityApi
