#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ZeroradaRudazazUdozar {

// Bytes that arrive in pieces, encoded as base64Encode does (RFC 4648, "="
// fill, no line breaks) and appended to a text: all pieces in a row and
// finish give the same text as base64Encode over the whole data, wherever
// the pieces are cut. The text is only appended to, so a caller that
// reserved room gets no reallocation.
class Base64Encoder {
public:
    explicit Base64Encoder(std::string& out) noexcept : out_(out) {}

    static constexpr size_t encodedSize(size_t length) noexcept { return (length + 2) / 3 * 4; }

    // Up to two bytes wait for the next piece.
    void encode(std::string_view piece);
    // The waiting bytes with their fill.
    void finish();

private:
    std::string& out_;
    unsigned char pending_[2] = {0, 0};
    size_t pendingCount_ = 0;
};

} // namespace ZeroradaRudazazUdozar
