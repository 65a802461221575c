/*
 * Recovers the block from a signature with the public RSA operation, applies the complement rule
 * on request and compares the result with the expected block. Each padded block has its own random
 * bytes, so the marker is located in both blocks and the eight bytes behind it are left out. A
 * failed RSA operation raises, whereas a mismatch returns false.
 */
#include "Common/Crypto/ISO9796V2Verifier.h"

#include "Common/Crypto/ISO9796V2AnnexA.h"
#include "Common/Crypto/RsaPublicOperation.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SimpleException.h"

#include <cstring>
#include <optional>

namespace SecurityApi {

namespace {
constexpr ErrorSource kSource{"../securityapi/source/Common/ISO9796V2Verifier"};
} // namespace

namespace {

std::optional<uint32_t> markerPosition(const ByteArray& block)
{
    if (block.size() <= 9) {
        return std::nullopt;
    }
    // Stopping nine bytes before the end leaves room behind the marker for the eight random bytes
    // and at least one more, so length - (p + 9) cannot wrap in the comparison.
    for (uint32_t i = 0; i < block.size() - 9; ++i) {
        if (block.at(i) == 0x01) {
            return i;
        }
    }
    return std::nullopt;
}

} // namespace

ISO9796V2Verifier::~ISO9796V2Verifier() = default;

bool ISO9796V2Verifier::verify(const RsaPublicKey& key, const ByteArray& expected,
                               const ByteArray& signature, bool annexA) const
{
    ByteArray block;
    if (!rsaPublicOperation(key, signature, block)) {
        raise<SimpleException>(kSource, MessageId::SignatureGenerationFailed);
    }
    if (annexA) {
        block = ISO9796V2AnnexA().recover(key.getModulus(), block);
    }
    return compareIso9796V2Blocks(block, expected);
}

bool compareIso9796V2Blocks(const ByteArray& fromSignature, const ByteArray& expected)
{
    if (fromSignature.size() != expected.size()) {
        return false;
    }
    const std::optional<uint32_t> p = markerPosition(fromSignature);
    if (!p || p != markerPosition(expected)) {
        return false;
    }
    const unsigned char* a = fromSignature.get();
    const unsigned char* b = expected.get();
    const uint32_t length = expected.size();
    // With the marker at 100 in a 128-byte block, bytes 0 to 100 and 109 to 127 must match.
    return std::memcmp(a, b, *p + 1) == 0 &&
           std::memcmp(a + *p + 9, b + *p + 9, length - (*p + 9)) == 0;
}

} // namespace SecurityApi
