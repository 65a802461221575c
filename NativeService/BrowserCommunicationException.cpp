/*
 * Builds the channel's exception from message, line and source file, then labels it with the
 * class's own name.
 */
#include "BrowserCommunicationException.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

BrowserCommunicationException::BrowserCommunicationException(std::string message, int32_t line,
                                                             std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    setName(Name);
}

} // namespace ZeroradaRudazazUdozar
