/*
 * Hands message and source position to the base exception, keeps the two search results beside
 * them, and sets this class's name on the base.
 */
#include "Core/WrongMediumException.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

WrongMediumException::WrongMediumException(std::string message, int32_t line,
                                           std::string sourceFile, int32_t reason,
                                           int32_t blockedReadersFound)
    : BaseException(std::move(message), line, std::move(sourceFile)), reason_(reason),
      blockedReadersFound_(blockedReadersFound)
{
    setName(Name);
}

} // namespace ZeroradaRudazazUdozar
