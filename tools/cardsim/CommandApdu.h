#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace CardSim {

using Bytes = std::vector<uint8_t>;

// A command APDU taken apart, short or extended form. Le 0 means "as many as
// there are" (256 in short form, 65536 in extended form).
struct CommandApdu {
    uint8_t cla = 0;
    uint8_t ins = 0;
    uint8_t p1 = 0;
    uint8_t p2 = 0;
    Bytes data;
    std::optional<uint32_t> le;

    // Nothing when the bytes are no well-formed APDU.
    static std::optional<CommandApdu> parse(const Bytes& bytes);
};

} // namespace CardSim
