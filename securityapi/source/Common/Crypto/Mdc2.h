#pragma once

#include "Common/Values/ByteArray.h"

#include <cstddef>

namespace SecurityApi {

// MDC-2 (ISO/IEC 10118-2, the double-length hash over single DES) as the
// RDH-1 key files use it. Debian's OpenSSL is built without MDC-2, so it is
// computed here over OpenSSL's DES. A final partial block is padded with
// zero bytes; empty input hashes no block at all.
class Mdc2 {
public:
    static constexpr size_t BlockSize = 8;
    static constexpr size_t DigestLength = 16;

    Mdc2();
    ~Mdc2();
    Mdc2(const Mdc2&) = delete;
    Mdc2& operator=(const Mdc2&) = delete;

    void update(const unsigned char* data, size_t length);
    // The 16-byte digest; the object starts a new hash afterwards.
    ByteArray finish();

private:
    void reset() noexcept;
    void processBlock(const unsigned char block[BlockSize]) noexcept;

    unsigned char h_[BlockSize];
    unsigned char hh_[BlockSize];
    unsigned char pending_[BlockSize];
    size_t pendingLength_ = 0;
};

} // namespace SecurityApi
