/*
 * Hands message, line and source file to the base class, then sets its own name.
 */
#include "PngAccessException.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

PngAccessException::PngAccessException(std::string message, int32_t line, std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    setName(Name);
}

} // namespace ZeroradaRudazazUdozar
