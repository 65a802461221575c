/*
 * Encodes a byte stream to Base64 piece by piece. encode first completes a group left over from
 * the piece before, then converts whole groups in blocks and keeps the last one or two bytes;
 * finish must follow the last piece to write these with their fill.
 */
#include "Core/Base64Encoder.h"

#include "Core/Base64Alphabet.h"

#include <algorithm>
#include <cstdint>

namespace ZeroradaRudazazUdozar {

namespace {

// Groups go through a small buffer that stays in the first-level cache, so
// the text is written once, by append.
constexpr size_t kGroupsPerBlock = 1024;

void encodeGroup(uint32_t v, char* out) noexcept
{
    out[0] = kBase64Alphabet[(v >> 18) & 63];
    out[1] = kBase64Alphabet[(v >> 12) & 63];
    out[2] = kBase64Alphabet[(v >> 6) & 63];
    out[3] = kBase64Alphabet[v & 63];
}

uint32_t groupOf(const unsigned char* in) noexcept
{
    return uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | uint32_t(in[2]);
}

} // namespace

void Base64Encoder::encode(std::string_view piece)
{
    const auto* in = reinterpret_cast<const unsigned char*>(piece.data());
    size_t n = piece.size();
    if (pendingCount_ > 0) {
        // With one byte waiting, the second slot holds an old value that the loop overwrites as
        // soon as input arrives.
        unsigned char group[3] = {pending_[0], pending_[1], 0};
        while (pendingCount_ < 3 && n > 0) {
            group[pendingCount_++] = *in++;
            --n;
        }
        // The piece was too short to fill the group, so its bytes join the waiting ones and
        // nothing is written.
        if (pendingCount_ < 3) {
            pending_[0] = group[0];
            pending_[1] = group[1];
            return;
        }
        char text[4];
        encodeGroup(groupOf(group), text);
        out_.append(text, 4);
        pendingCount_ = 0;
    }
    char block[kGroupsPerBlock * 4];
    while (n >= 3) {
        const size_t groups = std::min(kGroupsPerBlock, n / 3);
        for (size_t g = 0; g < groups; ++g) {
            encodeGroup(groupOf(in + 3 * g), block + 4 * g);
        }
        out_.append(block, groups * 4);
        in += groups * 3;
        n -= groups * 3;
    }
    // At most two bytes are left here.
    for (size_t k = 0; k < n; ++k) {
        pending_[k] = in[k];
    }
    pendingCount_ = n;
}

void Base64Encoder::finish()
{
    if (pendingCount_ == 0) {
        return;
    }
    const bool two = pendingCount_ == 2;
    // Missing bytes count as zero bits: the single byte 0x4D gives the indexes 19 and 16, so the
    // text is "TQ==".
    const uint32_t v = uint32_t(pending_[0]) << 16 | (two ? uint32_t(pending_[1]) << 8 : 0);
    char text[4];
    encodeGroup(v, text);
    text[2] = two ? text[2] : '=';
    text[3] = '=';
    out_.append(text, 4);
    pendingCount_ = 0;
}

} // namespace ZeroradaRudazazUdozar
