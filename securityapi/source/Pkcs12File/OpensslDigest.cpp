/*
 * Maps two numberings of hash kinds to OpenSSL NIDs: the class's own, looked up once on
 * construction, and the signer's, which is translated into it first.
 */
#include "Pkcs12File/OpensslDigest.h"

#include <openssl/obj_mac.h>

namespace SecurityApi {

namespace {

int nidOfKind(int32_t kind) noexcept
{
    switch (kind) {
    case OpensslDigest::kRipemd160:
        return NID_ripemd160;
    case OpensslDigest::kSha1:
        return NID_sha1;
    case OpensslDigest::kSha256:
        return NID_sha256;
    case OpensslDigest::kSha384:
        return NID_sha384;
    case OpensslDigest::kSha512:
        return NID_sha512;
    default:
        return NID_undef;
    }
}

} // namespace

OpensslDigest::OpensslDigest(int32_t kind) noexcept : kind_(kind), nid_(nidOfKind(kind)) {}

OpensslDigest toOpensslDigest(int32_t hashKind) noexcept
{
    // The numberings overlap: 1 is SHA-256 here but RIPEMD-160 for the constructor, so a signer's
    // kind must not be passed there directly.
    switch (hashKind) {
    case 0:
        return OpensslDigest(OpensslDigest::kSha1);
    case 1:
        return OpensslDigest(OpensslDigest::kSha256);
    case 2:
        return OpensslDigest(OpensslDigest::kRipemd160);
    default:
        return OpensslDigest();
    }
}

} // namespace SecurityApi
