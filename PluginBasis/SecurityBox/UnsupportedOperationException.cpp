/*
 * Builds the exception by moving both strings into BaseException and then sets this class's own
 * name on it.
 */
#include "SecurityBox/UnsupportedOperationException.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

UnsupportedOperationException::UnsupportedOperationException(std::string message, int32_t line,
                                                             std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    setName(Name);
}

} // namespace ZeroradaRudazazUdozar
