#pragma once

#include "Common/Values/ByteArray.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace SecurityApi {

// Where the DbSign card's transport PIN comes from: a text the deployment
// fixes and four positions in it. The card derives the four PIN digits from
// the characters there (high nibble of the first two, low nibble of the
// last two, each plus 30 hex). Both are secrets of the deployment: never
// built in, never traced.
class DbSignTransportPinSource {
public:
    static constexpr uint32_t kPositions = 4;

    // Not configured: the transport PIN cannot be built.
    DbSignTransportPinSource() = default;
    // Positions are offsets into the text; each must lie inside it.
    DbSignTransportPinSource(const ByteArray& text,
                             const std::array<uint32_t, kPositions>& positions);

    // The settings form "<p1>,<p2>,<p3>,<p4>:<text>" (decimal offsets from
    // 0; the text is everything after the first colon). Nothing when the
    // value is malformed or a position lies outside the text.
    static std::optional<DbSignTransportPinSource> parse(std::string_view value);

    bool isConfigured() const noexcept { return !text_.empty(); }
    // The four PIN bytes in a sensitive array; empty while not configured.
    ByteArray transportPin() const;

private:
    ByteArray text_;
    std::array<uint32_t, kPositions> positions_{};
};

} // namespace SecurityApi
