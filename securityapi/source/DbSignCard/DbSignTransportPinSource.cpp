/*
 * Builds the card's transport PIN from a configured text and four offsets into it. parse turns a
 * settings value into a source or into nothing, and transportPin picks the characters at the
 * offsets and makes one digit of each. An empty text is the one mark of a source that is not
 * configured, so the constructor clears the text when an offset does not fit.
 */
#include "DbSignCard/DbSignTransportPinSource.h"

#include <charconv>

namespace SecurityApi {

namespace {

constexpr unsigned char kDigitZero = 0x30;
constexpr uint32_t kHighNibbleCount = 2;

} // namespace

DbSignTransportPinSource::DbSignTransportPinSource(
    const ByteArray& text, const std::array<uint32_t, kPositions>& positions)
    : text_(text), positions_(positions)
{
    text_.setSensitive();
    for (const uint32_t position : positions_) {
        if (position >= text_.size()) {
            text_.clear();
            break;
        }
    }
}

std::optional<DbSignTransportPinSource> DbSignTransportPinSource::parse(std::string_view value)
{
    const size_t colon = value.find(':');
    // A value that ends at the colon is refused too, since an empty text would mean not
    // configured.
    if (colon == std::string_view::npos || colon + 1 >= value.size()) {
        return std::nullopt;
    }
    const std::string_view list = value.substr(0, colon);
    const std::string_view text = value.substr(colon + 1);
    std::array<uint32_t, kPositions> positions{};
    const char* next = list.data();
    const char* const end = list.data() + list.size();
    for (uint32_t i = 0; i < kPositions; ++i) {
        if (i > 0) {
            if (next == end || *next != ',') {
                return std::nullopt;
            }
            ++next;
        }
        uint32_t position = 0;
        // from_chars takes no leading blank or sign and reports overflow, so " 1", "+1" and
        // 4294967296 are all refused.
        const auto [stop, error] = std::from_chars(next, end, position);
        if (error != std::errc() || stop == next || position >= text.size()) {
            return std::nullopt;
        }
        positions[i] = position;
        next = stop;
    }
    // Refuses leftovers such as a fifth position.
    if (next != end) {
        return std::nullopt;
    }
    return DbSignTransportPinSource(
        ByteArray(text.data(), static_cast<uint32_t>(text.size()), true), positions);
}

ByteArray DbSignTransportPinSource::transportPin() const
{
    ByteArray pin;
    pin.setSensitive();
    if (!isConfigured()) {
        return pin;
    }
    // Order matters: with the text "ABCD" and positions 0,1,2,3 the characters 41 42 43 44 hex
    // give the nibbles 4, 4, 3, 4 and so the PIN "4434".
    for (uint32_t i = 0; i < kPositions; ++i) {
        const unsigned char c = text_.at(positions_[i]);
        const unsigned char nibble = i < kHighNibbleCount ? (c >> 4) : (c & 0x0F);
        pin.append(static_cast<unsigned char>(kDigitZero + nibble));
    }
    return pin;
}

} // namespace SecurityApi
