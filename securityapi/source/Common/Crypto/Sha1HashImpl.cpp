/*
 * Writes the five chaining words of a running SHA-1 context as 20 big-endian bytes, without
 * finalizing it.
 */
#include "Common/Crypto/Sha1HashImpl.h"

#include "Common/Crypto/HashWords.h"

namespace SecurityApi {

ByteArray Sha1HashImpl::chainingValue(const Context& context)
{
    ByteArray result(DigestLength, 0);
    uint32_t position = 0;
    for (uint32_t word : {context.h0, context.h1, context.h2, context.h3, context.h4}) {
        putUInt32BE(result.get(), position, word);
    }
    return result;
}

} // namespace SecurityApi
