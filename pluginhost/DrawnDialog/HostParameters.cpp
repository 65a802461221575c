/*
 * Builds a numbered parameter name by appending the number's text to the base name.
 */
#include "HostParameters.h"

#include "Core/Tools.h"

namespace ZeroradaRudazazUdozar {

std::string numberedParameterName(std::string_view baseName, long n)
{
    return std::string(baseName) + Tools::toString(n);
}

} // namespace ZeroradaRudazazUdozar
