#pragma once

#include <cstdint>

namespace SecurityApi {

// A hash kind of the key files and its OpenSSL NID: 1 RIPEMD-160,
// 2 SHA-1, 3 SHA-256, 4 SHA-384, 5 SHA-512; NID 0 for any other kind.
class OpensslDigest {
public:
    static constexpr int32_t kRipemd160 = 1;
    static constexpr int32_t kSha1 = 2;
    static constexpr int32_t kSha256 = 3;
    static constexpr int32_t kSha384 = 4;
    static constexpr int32_t kSha512 = 5;

    explicit OpensslDigest(int32_t kind = 0) noexcept;

    int32_t getKind() const noexcept { return kind_; }
    int getNid() const noexcept { return nid_; }

private:
    int32_t kind_;
    int nid_;
};

// The digest of a signer's hash kind (0 SHA-1, 1 SHA-256, 2 RIPEMD-160);
// no digest (NID 0) for any other kind.
OpensslDigest toOpensslDigest(int32_t hashKind) noexcept;

} // namespace SecurityApi
