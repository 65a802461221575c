#include "Common/Crypto/Des.h"

#include "Common/Crypto/OpensslLegacy.h"
#include "Common/Crypto/TripleDes.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"

#include <cstring>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Common/Des"};
constexpr uint32_t kBlock = 8;

} // namespace

ByteArray Des::computeRetailMac(const ByteArray& key, const ByteArray& data)
{
    if (key.size() != 16) {
        raise<ParameterException>(kSource, MessageId::KeyLengthMust16CbcMacCalculation);
    }
    const uint32_t blocks = data.size() == 0 ? 1 : (data.size() + kBlock - 1) / kBlock;
    // The chaining value can reveal key material of a password-derived key.
    ByteArray last(kBlock, 0);
    last.setSensitive();
    unsigned char* h = last.get();
    for (uint32_t block = 0; block < blocks; ++block) {
        const uint32_t offset = block * kBlock;
        const uint32_t available = data.size() > offset ? data.size() - offset : 0;
        const uint32_t take = available < kBlock ? available : kBlock;
        for (uint32_t i = 0; i < take; ++i) {
            h[i] ^= data.get()[offset + i];
        }
        // Zero padding leaves the remaining bytes of h as they are.
        if (block + 1 < blocks) {
            OpensslLegacy::desEncryptBlock(key.get(), h, h);
        }
    }
    // One block of two-key DES-EDE-CBC under a zero start vector is the
    // block's EDE encryption itself.
    ByteArray mac = TripleDes::encrypt(key, last, ByteArray(kBlock, 0));
    ByteArray result(mac.get(), mac.size());
    return result;
}

} // namespace SecurityApi
