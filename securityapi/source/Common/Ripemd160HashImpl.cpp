/*
 * Forwards the RIPEMD-160 steps to OpenSSL's legacy functions and reads intermediate state out of
 * a context: the five chaining words as bytes, and the number of bits hashed.
 */
#include "Common/Ripemd160HashImpl.h"

#include "Common/HashWords.h"
#include "Common/OpensslLegacy.h"

namespace SecurityApi {

void Ripemd160HashImpl::init(Context& context)
{
    OpensslLegacy::ripemd160Init(context);
}

void Ripemd160HashImpl::update(Context& context, const unsigned char* data, size_t length)
{
    OpensslLegacy::ripemd160Update(context, data, length);
}

void Ripemd160HashImpl::final(Context& context, unsigned char* digest)
{
    OpensslLegacy::ripemd160Final(context, digest);
}

ByteArray Ripemd160HashImpl::chainingValue(const Context& context)
{
    // RIPEMD-160 writes its words least significant byte first.
    ByteArray result(DigestLength, 0);
    uint32_t position = 0;
    for (uint32_t word : {context.A, context.B, context.C, context.D, context.E}) {
        // Swapping and then writing big-endian gives little-endian bytes: 0x11223344 comes out as
        // 44 33 22 11.
        putUInt32BE(result.get(), position, byteSwap32(word));
    }
    return result;
}

uint64_t Ripemd160HashImpl::bitCount(const Context& context)
{
    // Nh is the high and Nl the low 32-bit half of the bit count.
    return bitCountOf(context.Nh, context.Nl);
}

} // namespace SecurityApi
