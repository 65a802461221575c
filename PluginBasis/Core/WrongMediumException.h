#pragma once

#include "Common/Exceptions/BaseException.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// The card search found no wanted card: either a card whose card id is not
// the wanted one, or no card of a supported kind.
class WrongMediumException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "WrongMediumException";

    static constexpr int32_t ReasonWrongCardId = 0;
    static constexpr int32_t ReasonNoSuitableCard = 1;

    WrongMediumException(std::string message, int32_t line, std::string sourceFile, int32_t reason,
                         int32_t blockedReadersFound);

    // ReasonWrongCardId or ReasonNoSuitableCard.
    int32_t getReason() const noexcept { return reason_; }
    // 1 when card readers blocked by another application were seen during
    // the search, else 0; selects the message that mentions them.
    int32_t getBlockedReadersFound() const noexcept { return blockedReadersFound_; }

private:
    int32_t reason_;
    int32_t blockedReadersFound_;
};

} // namespace ZeroradaRudazazUdozar
