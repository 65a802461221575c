#pragma once

#include "Common/Exceptions/BaseException.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// The public bank keys do not match the hash value on the card.
class BankKeyHashValueMismatchException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "BankKeyHashValueMismatchException";

    BankKeyHashValueMismatchException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace ZeroradaRudazazUdozar
