/*
 * Binds OpenSSL's SHA-256 context and step functions to the shared base and adds access to the
 * intermediate state.
 */
#pragma once

#include "Common/ByteArray.h"
#include "Common/Hasher.h"
#include "Common/OpensslHashImpl.h"
#include "Common/OpensslLegacy.h"

namespace SecurityApi {

// SHA-256 over OpenSSL's digest context, for GenericHasher.
class Sha256HashImpl
    : public OpensslHashImpl<SHA256_CTX, HashAlgorithmSha256, 32, OpensslLegacy::sha256Init,
                             OpensslLegacy::sha256Update, OpensslLegacy::sha256Final> {
public:
    // Covers complete 64-byte blocks; bytes still buffered in the context are not included.
    static ByteArray chainingValue(const Context& context);
};

} // namespace SecurityApi
