/*
 * Builds the shutdown exception: the base class receives message, line and source file, then the
 * constructor sets the name.
 */
#include "SecurityBox/PluginTerminationException.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

PluginTerminationException::PluginTerminationException(std::string message, int32_t line,
                                                       std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    setName(Name);
}

} // namespace ZeroradaRudazazUdozar
