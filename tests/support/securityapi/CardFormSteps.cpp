/*
 * Helpers for tests that check which command forms a simulated card refuses and accepts. The byte
 * helpers take a command by value and return a changed copy, so one right form can yield several
 * wrong ones.
 */
#include "support/CardFormSteps.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ZsTest {

// The steps share one card, so its state carries over from step to step. Mismatches do not end the
// loop; the trace name tells which step failed.
void expectRefusedThenAccepted(CardSim::SimulatedCard& card, const std::vector<FormStep>& steps)
{
    for (const FormStep& step : steps) {
        SCOPED_TRACE(step.name);
        if (!step.wrong.empty()) {
            EXPECT_EQ(card.transmit(step.wrong).statusWord, step.refusal) << "wrong form";
        }
        EXPECT_EQ(card.transmit(step.right).statusWord, step.accepted) << "right form";
    }
}

CardSim::Bytes shortCommand(CardSim::Bytes header, const CardSim::Bytes& data,
                            std::optional<uint8_t> le)
{
    // Lc is a single byte, which limits the data to 255.
    if (data.empty() || data.size() > 255) {
        throw std::invalid_argument("a short command carries 1 to 255 bytes");
    }
    header.push_back(static_cast<uint8_t>(data.size()));
    header.insert(header.end(), data.begin(), data.end());
    if (le) {
        header.push_back(*le);
    }
    return header;
}

CardSim::Bytes withoutLe(CardSim::Bytes command, size_t leBytes)
{
    if (command.size() < 4 + leBytes) {
        throw std::invalid_argument("a command with Le is longer");
    }
    command.resize(command.size() - leBytes);
    return command;
}

CardSim::Bytes withP1(CardSim::Bytes command, uint8_t p1)
{
    // P1 follows CLA and INS; at throws if the command is shorter than three bytes.
    command.at(2) = p1;
    return command;
}

} // namespace ZsTest
