/*
 * Builds the exceptions for failed certificate store calls, choosing the type by the system's
 * error number.
 */
#include "Dialog/WinCertException.h"

#include "Common/Exceptions/PasswordAbortException.h"
#include "platform/SystemMessages.h"

#include <cstdio>
#include <utility>

namespace ZeroradaRudazazUdozar {

WinCertException::WinCertException(std::string message, int32_t line, std::string sourceFile,
                                   int32_t code)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    setName(Name);
    setCode(code);
}

void throwWinCertException(uint32_t errorCode, int32_t line, const std::string& sourceFile)
{
    std::string text = Platform::systemMessageText(errorCode);
    // System texts can end in several line end characters, so they are stripped one by one; an
    // empty text is left alone.
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) {
        text.pop_back();
    }
    char number[16];
    std::snprintf(number, sizeof number, "0x%08lx", static_cast<unsigned long>(errorCode));
    // Number 5 gives "(0x00000005) " followed by the text.
    std::string message = "(" + std::string(number) + ") " + text;
    if (errorCode == Platform::ErrorCancelled) {
        throw SecurityApi::PasswordAbortException(std::move(message), line, sourceFile);
    }
    // The code is signed: 0x80090016 is carried as -2146893802, while the message keeps the
    // hexadecimal form.
    throw WinCertException(std::move(message), line, sourceFile, static_cast<int32_t>(errorCode));
}

} // namespace ZeroradaRudazazUdozar
