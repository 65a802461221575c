/*
 * Splits raw command bytes into header, data and Le, choosing the form by body length and first
 * body byte.
 */
#include "cardsim/CommandApdu.h"

namespace CardSim {

namespace {

constexpr size_t kHeader = 4;

uint32_t shortLe(uint8_t value)
{
    return value == 0 ? 256 : value;
}
uint32_t extendedLe(uint8_t high, uint8_t low)
{
    const uint32_t value = (uint32_t(high) << 8) | low;
    return value == 0 ? 65536 : value;
}

} // namespace

std::optional<CommandApdu> CommandApdu::parse(const Bytes& bytes)
{
    if (bytes.size() < kHeader) {
        return std::nullopt;
    }
    CommandApdu apdu{bytes[0], bytes[1], bytes[2], bytes[3], {}, std::nullopt};
    const size_t body = bytes.size() - kHeader;
    if (body == 0) {
        return apdu;
    }
    const uint8_t first = bytes[kHeader];
    // A single byte is Le even when it is 00, so this must precede the test that takes 00 for the
    // extended form.
    if (body == 1) {
        apdu.le = shortLe(first);
        return apdu;
    }
    if (first != 0) {
        // Short form: Lc, data and perhaps Le.
        const size_t lc = first;
        // With Lc 04 the body is five bytes without Le or six with it; other lengths are
        // malformed.
        if (body < 1 + lc || body > 2 + lc) {
            return std::nullopt;
        }
        apdu.data.assign(bytes.begin() + kHeader + 1, bytes.begin() + kHeader + 1 + lc);
        if (body == 2 + lc) {
            apdu.le = shortLe(bytes[kHeader + 1 + lc]);
        }
        return apdu;
    }
    // Extended form: 00, then Le alone or Lc (two bytes), data and perhaps Le.
    if (body == 2) {
        return std::nullopt;
    }
    if (body == 3) {
        apdu.le = extendedLe(bytes[kHeader + 1], bytes[kHeader + 2]);
        return apdu;
    }
    const size_t lc = (size_t(bytes[kHeader + 1]) << 8) | bytes[kHeader + 2];
    // An extended Le behind data takes two bytes, hence 3 + lc or 5 + lc. Lc 0 is refused, as Le
    // alone was handled above.
    if (lc == 0 || (body != 3 + lc && body != 5 + lc)) {
        return std::nullopt;
    }
    apdu.data.assign(bytes.begin() + kHeader + 3, bytes.begin() + kHeader + 3 + lc);
    if (body == 5 + lc) {
        apdu.le = extendedLe(bytes[kHeader + 3 + lc], bytes[kHeader + 4 + lc]);
    }
    return apdu;
}

} // namespace CardSim
