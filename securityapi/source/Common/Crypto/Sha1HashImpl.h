/*
 * Binds OpenSSL's SHA-1 context and its init, update and final calls to the hash template, with a
 * 20-byte digest.
 */
#pragma once

#include "Common/Crypto/Hasher.h"
#include "Common/Crypto/OpensslHashImpl.h"
#include "Common/Crypto/OpensslLegacy.h"
#include "Common/Values/ByteArray.h"

namespace SecurityApi {

// SHA-1 over OpenSSL's digest context, for GenericHasher.
class Sha1HashImpl : public OpensslHashImpl<SHA_CTX, HashAlgorithmSha1, 20, OpensslLegacy::sha1Init,
                                            OpensslLegacy::sha1Update, OpensslLegacy::sha1Final> {
public:
    // Reads the context by const reference, so it stays unchanged.
    static ByteArray chainingValue(const Context& context);
};

} // namespace SecurityApi
