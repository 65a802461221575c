/*
 * Binds OpenSSL's RIPEMD-160 context and routines to the shared hash template and adds the readout
 * of the running state.
 */
#pragma once

#include "Common/Crypto/Hasher.h"
#include "Common/Crypto/OpensslHashImpl.h"
#include "Common/Crypto/OpensslLegacy.h"
#include "Common/Values/ByteArray.h"

namespace SecurityApi {

// RIPEMD-160 over OpenSSL's digest context, for GenericHasher.
class Ripemd160HashImpl
    : public OpensslHashImpl<RIPEMD160_CTX, HashAlgorithmRipemd160, 20,
                             OpensslLegacy::ripemd160Init, OpensslLegacy::ripemd160Update,
                             OpensslLegacy::ripemd160Final> {
public:
    // Returns the five state words as 20 bytes, A first.
    static ByteArray chainingValue(const Context& context);
};

} // namespace SecurityApi
