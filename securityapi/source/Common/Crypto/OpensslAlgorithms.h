#pragma once

#include <openssl/types.h>

namespace SecurityApi {

// The digests and ciphers the key files and signatures use, each fetched
// from OpenSSL's providers once for the process instead of looked up again
// by name on every operation (which is what handing EVP_sha256() and the
// like to OpenSSL 3 does). Safe to call from any thread; the objects stay
// valid until the process ends and are freed before OpenSSL's own clean-up.
// An algorithm no provider offers comes back as OpenSSL's built-in
// descriptor, so that it fails where it is used, as it always did.
class OpensslAlgorithms {
public:
    OpensslAlgorithms() = delete;

    static const EVP_MD* sha1();
    static const EVP_MD* sha256();
    // Only in the "legacy" provider before OpenSSL 3.0.7: that one is loaded
    // when the "default" provider does not offer it.
    static const EVP_MD* ripemd160();

    static const EVP_CIPHER* desEdeCbc();
    static const EVP_CIPHER* desEde3Cbc();
};

} // namespace SecurityApi
