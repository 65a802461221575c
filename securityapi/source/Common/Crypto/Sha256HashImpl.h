/*
 * Binds OpenSSL's SHA-256 context and its init, update and final calls to the hash template, with
 * a 32-byte digest.
 */
#pragma once

#include "Common/Crypto/Hasher.h"
#include "Common/Crypto/OpensslHashImpl.h"
#include "Common/Crypto/OpensslLegacy.h"
#include "Common/Values/ByteArray.h"

namespace SecurityApi {

// SHA-256 over OpenSSL's digest context, for GenericHasher.
class Sha256HashImpl
    : public OpensslHashImpl<SHA256_CTX, HashAlgorithmSha256, 32, OpensslLegacy::sha256Init,
                             OpensslLegacy::sha256Update, OpensslLegacy::sha256Final> {
public:
    // Reads the context by const reference, so it stays unchanged.
    static ByteArray chainingValue(const Context& context);
};

} // namespace SecurityApi
