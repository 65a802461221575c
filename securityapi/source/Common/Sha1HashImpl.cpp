/*
 * Forwards the SHA-1 steps to OpensslLegacy and reads the running state directly from the context.
 * A context goes through init, then update for the data, then final.
 */
#include "Common/Sha1HashImpl.h"

#include "Common/HashWords.h"
#include "Common/OpensslLegacy.h"

namespace SecurityApi {

void Sha1HashImpl::init(Context& context)
{
    OpensslLegacy::sha1Init(context);
}

void Sha1HashImpl::update(Context& context, const unsigned char* data, size_t length)
{
    OpensslLegacy::sha1Update(context, data, length);
}

void Sha1HashImpl::final(Context& context, unsigned char* digest)
{
    OpensslLegacy::sha1Final(context, digest);
}

// Leaves the context unchanged, so hashing can go on. Five 32-bit words make 5 * 4 = 20 bytes.
ByteArray Sha1HashImpl::chainingValue(const Context& context)
{
    ByteArray result(DigestLength, 0);
    uint32_t position = 0;
    for (uint32_t word : {context.h0, context.h1, context.h2, context.h3, context.h4}) {
        putUInt32BE(result.get(), position, word);
    }
    return result;
}

uint64_t Sha1HashImpl::bitCount(const Context& context)
{
    return bitCountOf(context.Nh, context.Nl);
}

} // namespace SecurityApi
