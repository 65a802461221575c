/*
 * Turns a password and a salt into the cipher key and the MAC key of a key file, and computes a
 * MAC with the latter. The public derivations differ only in the length they ask of derive, which
 * makes one PBKDF2 run per call. The variant given at construction selects both the digest and the
 * MAC length, so the two must stay in step.
 */
#include "RdhDisk/RdhKeyDerivation.h"

#include "Common/Crypto/OpensslAlgorithms.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <climits>
#include <new>

namespace SecurityApi {

namespace {

const EVP_MD* digestOf(RdhKeyDerivation::Variant variant)
{
    return variant == RdhKeyDerivation::Variant::Rdh2 ? OpensslAlgorithms::sha1()
                                                      : OpensslAlgorithms::sha256();
}

// An empty ByteArray may hold no storage; OpenSSL wants a pointer all the same.
const unsigned char* bytesOf(const ByteArray& bytes)
{
    static const unsigned char none = 0;
    return bytes.hasStorage() ? bytes.get() : &none;
}

} // namespace

uint32_t RdhKeyDerivation::getMacLength() const noexcept
{
    // computeMac sizes its buffer by this, and HMAC writes a whole digest without being told the
    // buffer's size. The numbers must therefore match what digestOf selects: 20 bytes for SHA-1,
    // 32 for SHA-256.
    return variant_ == Variant::Rdh2 ? 20 : 32;
}

ByteArray RdhKeyDerivation::derive(const ByteArray& password, const ByteArray& salt, uint32_t count,
                                   uint32_t length) const
{
    ByteArray key(length, 0);
    key.setSensitive();
    // OpenSSL takes a signed count; the cap at INT_MAX keeps a count such as 0x80000000 from
    // turning negative in the cast.
    const int iterations = static_cast<int>(std::clamp<uint32_t>(count, 1, INT_MAX));
    if (PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(bytesOf(password)),
                          static_cast<int>(password.size()), bytesOf(salt),
                          static_cast<int>(salt.size()), iterations, digestOf(variant_),
                          static_cast<int>(length), key.get()) != 1) {
        // The inputs are all valid for PBKDF2; only memory can run out.
        ERR_clear_error();
        throw std::bad_alloc();
    }
    return key;
}

ByteArray RdhKeyDerivation::deriveCipherKey(const ByteArray& password, const ByteArray& salt,
                                            uint32_t count) const
{
    return derive(password, salt, count, kCipherKeyLength);
}

ByteArray RdhKeyDerivation::deriveMacKey(const ByteArray& password, const ByteArray& salt,
                                         uint32_t count) const
{
    return derive(password, salt, count, getMacLength());
}

RdhKeyDerivation::FileKeys RdhKeyDerivation::deriveKeys(const ByteArray& password,
                                                        const ByteArray& salt, uint32_t count) const
{
    // RDH-2 asks for max(24, 20) = 24 bytes and cuts the MAC key from the first 20; RDH-10 asks
    // for max(24, 32) = 32 and cuts the cipher key from the first 24.
    const ByteArray stream =
        derive(password, salt, count, std::max(kCipherKeyLength, getMacLength()));
    return {stream.subArray(0, kCipherKeyLength), stream.subArray(0, getMacLength())};
}

ByteArray RdhKeyDerivation::computeMac(const ByteArray& macKey, const ByteArray& data) const
{
    ByteArray mac(getMacLength(), 0);
    unsigned int written = 0;
    if (HMAC(digestOf(variant_), bytesOf(macKey), static_cast<int>(macKey.size()), bytesOf(data),
             data.size(), mac.get(), &written) == nullptr) {
        ERR_clear_error();
        throw std::bad_alloc();
    }
    return mac;
}

} // namespace SecurityApi
