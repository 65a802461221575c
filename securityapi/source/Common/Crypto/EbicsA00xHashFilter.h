#pragma once

#include "Common/Crypto/HashFilter.h"

#include <cstddef>

namespace SecurityApi {

// EBICS hashes order data signed with A004, A005 and A006 without its
// line breaks and end-of-file marks: this filter drops every byte 0x0D,
// 0x0A and 0x1A and passes all others unchanged.
class EbicsA00xHashFilter final : public HashFilter {
public:
    ByteArray filter(const ByteArray& chunk) override;

    // Copies the bytes of in[0, length) that are not 0x0D, 0x0A or 0x1A to
    // out, which has room for length bytes; returns the number copied.
    static size_t copyWithoutLineBreaks(const unsigned char* in, size_t length,
                                        unsigned char* out) noexcept;
};

} // namespace SecurityApi
