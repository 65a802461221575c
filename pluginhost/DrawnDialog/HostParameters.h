#pragma once

#include <string>
#include <string_view>

namespace ZeroradaRudazazUdozar {

// The name of a numbered page parameter as both plug-in hosts look it up:
// the base name and the decimal number ("OrderData" and 2 give
// "OrderData2").
std::string numberedParameterName(std::string_view baseName, long n);

} // namespace ZeroradaRudazazUdozar
