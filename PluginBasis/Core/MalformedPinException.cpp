/*
 * Builds the exception for a rejected PIN, keeping the PIN kind beside the base's data.
 */
#include "Core/MalformedPinException.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

MalformedPinException::MalformedPinException(std::string message, int32_t pinKind, int32_t line,
                                             std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile)), pinKind_(pinKind)
{
    // Gives log lines this class's name.
    setName(Name);
}

} // namespace ZeroradaRudazazUdozar
