/*
 * Binds OpenSSL's RIPEMD-160 context and functions to the shared hash template with a 20-byte
 * digest, and adds access to the chaining value.
 */
#pragma once

#include "Common/ByteArray.h"
#include "Common/Hasher.h"
#include "Common/OpensslHashImpl.h"
#include "Common/OpensslLegacy.h"

namespace SecurityApi {

// RIPEMD-160 over OpenSSL's digest context, for GenericHasher.
class Ripemd160HashImpl
    : public OpensslHashImpl<RIPEMD160_CTX, HashAlgorithmRipemd160, 20,
                             OpensslLegacy::ripemd160Init, OpensslLegacy::ripemd160Update,
                             OpensslLegacy::ripemd160Final> {
public:
    // Reads the context without changing it, so hashing can go on afterwards.
    static ByteArray chainingValue(const Context& context);
};

} // namespace SecurityApi
