#pragma once

#include "Common/ByteArray.h"
#include "Common/Hasher.h"

#include <openssl/ripemd.h>

#include <cstddef>
#include <cstdint>

namespace SecurityApi {

// RIPEMD-160 over OpenSSL's digest context, for GenericHasher.
class Ripemd160HashImpl {
public:
    using Context = RIPEMD160_CTX;
    static constexpr int32_t Algorithm = HashAlgorithmRipemd160;
    static constexpr uint32_t DigestLength = 20;

    static void init(Context& context);
    static void update(Context& context, const unsigned char* data, size_t length);
    static void final(Context& context, unsigned char* digest);
    static ByteArray chainingValue(const Context& context);
    static uint64_t bitCount(const Context& context);
};

} // namespace SecurityApi
