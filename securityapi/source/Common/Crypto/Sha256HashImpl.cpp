/*
 * Writes the eight chaining words of a running SHA-256 context as 32 big-endian bytes, without
 * finalizing it.
 */
#include "Common/Crypto/Sha256HashImpl.h"

#include "Common/Crypto/HashWords.h"

namespace SecurityApi {

ByteArray Sha256HashImpl::chainingValue(const Context& context)
{
    ByteArray result(DigestLength, 0);
    uint32_t position = 0;
    for (uint32_t word : context.h) {
        putUInt32BE(result.get(), position, word);
    }
    return result;
}

} // namespace SecurityApi
