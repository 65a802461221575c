#pragma once

#include "Common/Exceptions/BaseException.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// A call of the certificate store failed; the error code is the system's
// error number.
class WinCertException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "WinCertException";

    WinCertException(std::string message, int32_t line, std::string sourceFile, int32_t code);
};

// Turns a system error number of the certificate store into an exception:
// the message is "(0x" and the number in eight lower-case hexadecimal
// digits, ") " and the system's text for it without its line end. Number
// 1223 (cancelled by the user) gives PasswordAbortException, every other
// one WinCertException carrying the number.
[[noreturn]] void throwWinCertException(uint32_t errorCode, int32_t line,
                                        const std::string& sourceFile);

} // namespace ZeroradaRudazazUdozar
