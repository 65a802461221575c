#pragma once

#include "cardsim/SimulatedCard.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ZsTest {

// One step of a card's table of command forms: a form the card refuses,
// with the status word it refuses it with, then the right form, which the
// card accepts at once (so the refusal changed nothing the right form
// needs). A step without a wrong form only prepares the steps after it.
struct FormStep {
    std::string name;
    CardSim::Bytes wrong;
    uint16_t refusal = 0;
    CardSim::Bytes right;
    uint16_t accepted = 0x9000;
};

// Sends the steps to the card in their order.
void expectRefusedThenAccepted(CardSim::SimulatedCard& card, const std::vector<FormStep>& steps);

// A short command: the header, Lc and the data, then the Le if given.
CardSim::Bytes shortCommand(CardSim::Bytes header, const CardSim::Bytes& data,
                            std::optional<uint8_t> le = std::nullopt);
// The command without its Le: one byte, or the two of an extended Le.
CardSim::Bytes withoutLe(CardSim::Bytes command, size_t leBytes = 1);
// The command with another P1.
CardSim::Bytes withP1(CardSim::Bytes command, uint8_t p1);

} // namespace ZsTest
