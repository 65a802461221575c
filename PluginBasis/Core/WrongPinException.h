/*
 * Carries a refused PIN to the handler together with the kind of PIN concerned, so that the
 * handler can tell the kinds apart.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// The medium refused the PIN.
class WrongPinException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "WrongPinException";

    // The kinds start at 1, so 0 names none of them.
    static constexpr int32_t CardOrKeyFilePin = 1;
    static constexpr int32_t SignaturePin = 2;
    static constexpr int32_t TanPin = 3;

    WrongPinException(std::string message, int32_t line, std::string sourceFile, int32_t pinKind);

    int32_t getPinKind() const noexcept { return pinKind_; }

private:
    int32_t pinKind_;
};

} // namespace ZeroradaRudazazUdozar
