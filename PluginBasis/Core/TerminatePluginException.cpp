/*
 * Passes message and source position to the base exception, keeps the return code beside them and
 * sets the exception's own name.
 */
#include "Core/TerminatePluginException.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

TerminatePluginException::TerminatePluginException(int32_t returnCode, std::string message,
                                                   int32_t line, std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile)), returnCode_(returnCode)
{
    setName(Name);
}

} // namespace ZeroradaRudazazUdozar
