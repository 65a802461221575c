/*
 * Reads one environment variable afresh on each call and returns its text as a copy.
 */
#include "Core/LawnVariable.h"

#include <cstdlib>

namespace ZeroradaRudazazUdozar {

std::string getLawnVariable(const SecurityApi::HeapObjectPtr<Logger>& logger)
{
    const char* value = std::getenv("ZANTREL_SIGN_LAWN");
    if (value == nullptr) {
        return {};
    }
    // The logger is optional; without one the value is returned unlogged.
    if (logger != nullptr) {
        logger->debug(std::string("ZANTREL_SIGN_LAWN=") + value);
    }
    return value;
}

} // namespace ZeroradaRudazazUdozar
