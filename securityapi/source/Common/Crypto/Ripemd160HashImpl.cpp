#include "Common/Crypto/Ripemd160HashImpl.h"

#include "Common/Crypto/HashWords.h"

namespace SecurityApi {

ByteArray Ripemd160HashImpl::chainingValue(const Context& context)
{
    // RIPEMD-160 writes its words least significant byte first.
    ByteArray result(DigestLength, 0);
    uint32_t position = 0;
    for (uint32_t word : {context.A, context.B, context.C, context.D, context.E}) {
        putUInt32BE(result.get(), position, byteSwap32(word));
    }
    return result;
}

} // namespace SecurityApi
