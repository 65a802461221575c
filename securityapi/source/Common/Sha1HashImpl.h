/*
 * Binds OpenSSL's SHA-1 context and step functions to the shared base and adds access to the
 * intermediate state.
 */
#pragma once

#include "Common/ByteArray.h"
#include "Common/Hasher.h"
#include "Common/OpensslHashImpl.h"
#include "Common/OpensslLegacy.h"

namespace SecurityApi {

// SHA-1 over OpenSSL's digest context, for GenericHasher.
class Sha1HashImpl : public OpensslHashImpl<SHA_CTX, HashAlgorithmSha1, 20, OpensslLegacy::sha1Init,
                                            OpensslLegacy::sha1Update, OpensslLegacy::sha1Final> {
public:
    // Covers complete 64-byte blocks; bytes still buffered in the context are not included.
    static ByteArray chainingValue(const Context& context);
};

} // namespace SecurityApi
