#include "Common/Crypto/ISO9796V1Verifier.h"

#include "Common/Crypto/ISO9796V1AnnexA.h"
#include "Common/Crypto/RsaPublicOperation.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SimpleException.h"

namespace SecurityApi {

namespace {
constexpr ErrorSource kSource{"../securityapi/source/Common/ISO9796V1Verifier"};
} // namespace

ISO9796V1Verifier::~ISO9796V1Verifier() = default;

bool ISO9796V1Verifier::verify(const RsaPublicKey& key, const ByteArray& expected,
                               const ByteArray& signature, bool annexA) const
{
    ByteArray representative;
    if (!rsaPublicOperation(key, signature, representative)) {
        raise<SimpleException>(kSource, MessageId::SignatureGenerationFailed);
    }
    if (annexA) {
        representative = ISO9796V1AnnexA().recover(key.getModulus(), representative);
    }
    // Compare the numbers: a recovered complement comes in its minimal length,
    // while the expected representative of a modulus with 8m + 1 bits
    // carries a leading zero byte.
    ByteArray a(representative);
    ByteArray b(expected);
    a.trimLeft(0x00);
    b.trimLeft(0x00);
    return a.size() == b.size() && (a.empty() || a == b);
}

} // namespace SecurityApi
