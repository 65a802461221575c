#pragma once

#include "cardsim/SimulatedCard.h"

#include <cstdint>
#include <optional>
#include <span>

namespace CardSim {

// A command that a card answers with data (ISO/IEC 7816-4 case 2 or 4):
// its class and instruction and, where the instruction has forms without an
// answer as well, the P1 P2 of the answering form.
struct AnsweringCommand {
    uint8_t cla;
    uint8_t ins;
    std::optional<uint16_t> parameters = std::nullopt;
};

// The card's refusal (67 00) of one of `commands` that came without Le;
// nothing for a command with Le or another command. The card refuses
// before it acts on the command, so a refused command changes nothing.
std::optional<Response> refusalWithoutLe(const CommandApdu& apdu,
                                         std::span<const AnsweringCommand> commands);

} // namespace CardSim
