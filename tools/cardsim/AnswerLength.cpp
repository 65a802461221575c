/*
 * Checks a command against a table of answering commands and refuses a match that lacks Le.
 */
#include "cardsim/AnswerLength.h"

#include <algorithm>

namespace CardSim {

namespace {

constexpr uint16_t kWrongLength = 0x6700;

} // namespace

std::optional<Response> refusalWithoutLe(const CommandApdu& apdu,
                                         std::span<const AnsweringCommand> commands)
{
    if (apdu.le) {
        return std::nullopt;
    }
    // Joins P1 and P2 as the table holds them: P1 9C and P2 00 become 9C00. An entry without
    // parameters matches whatever they are.
    const auto parameters = static_cast<uint16_t>(apdu.p1 << 8 | apdu.p2);
    const bool answering =
        std::any_of(commands.begin(), commands.end(), [&](const AnsweringCommand& command) {
            return command.cla == apdu.cla && command.ins == apdu.ins &&
                   (!command.parameters || *command.parameters == parameters);
        });
    if (!answering) {
        return std::nullopt;
    }
    return Response{{}, kWrongLength};
}

} // namespace CardSim
