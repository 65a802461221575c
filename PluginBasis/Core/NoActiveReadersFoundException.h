#pragma once

#include "Common/Exceptions/BaseException.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// No card reader could be accessed.
class NoActiveReadersFoundException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "NoActiveReadersFoundException";

    NoActiveReadersFoundException(std::string message, int32_t line, std::string sourceFile,
                                  int32_t blockedReadersFound);

    // 1 when card readers blocked by another application were seen during
    // the search, else 0; selects the message that mentions them.
    int32_t getBlockedReadersFound() const noexcept { return blockedReadersFound_; }

private:
    int32_t blockedReadersFound_;
};

} // namespace ZeroradaRudazazUdozar
