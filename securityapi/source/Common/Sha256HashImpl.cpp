/*
 * Forwards the SHA-256 steps to OpensslLegacy and reads the running state directly from the
 * context. A context goes through init, then update for the data, then final.
 */
#include "Common/Sha256HashImpl.h"

#include "Common/HashWords.h"
#include "Common/OpensslLegacy.h"

namespace SecurityApi {

void Sha256HashImpl::init(Context& context)
{
    OpensslLegacy::sha256Init(context);
}

void Sha256HashImpl::update(Context& context, const unsigned char* data, size_t length)
{
    OpensslLegacy::sha256Update(context, data, length);
}

void Sha256HashImpl::final(Context& context, unsigned char* digest)
{
    OpensslLegacy::sha256Final(context, digest);
}

// Leaves the context unchanged, so hashing can go on. Eight 32-bit words make 8 * 4 = 32 bytes.
ByteArray Sha256HashImpl::chainingValue(const Context& context)
{
    ByteArray result(DigestLength, 0);
    uint32_t position = 0;
    for (uint32_t word : context.h) {
        putUInt32BE(result.get(), position, word);
    }
    return result;
}

uint64_t Sha256HashImpl::bitCount(const Context& context)
{
    return bitCountOf(context.Nh, context.Nl);
}

} // namespace SecurityApi
