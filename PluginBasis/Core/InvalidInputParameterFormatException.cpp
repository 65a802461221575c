/*
 * Builds the exception by handing message, line and source file to BaseException.
 */
#include "Core/InvalidInputParameterFormatException.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

InvalidInputParameterFormatException::InvalidInputParameterFormatException(std::string message,
                                                                           int32_t line,
                                                                           std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    // The base constructor gets no name; Logger::logException prints the one set here.
    setName(Name);
}

} // namespace ZeroradaRudazazUdozar
