/*
 * Formats a status word as four upper-case hexadecimal digits, so 0x0A gives "000A".
 */
#include "Common/StatusWordText.h"

#include <cstdio>

namespace SecurityApi {

std::string getStatusWordText(uint16_t statusWord)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04X", statusWord);
    return buffer;
}

} // namespace SecurityApi
