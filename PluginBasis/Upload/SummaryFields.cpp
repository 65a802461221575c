/*
 * Counts the leading zeros and copies the rest once: "00120" gives "120", an empty field stays
 * empty.
 */
#include "Upload/SummaryFields.h"

namespace ZeroradaRudazazUdozar::SummaryFields {

std::string withoutLeadingZeros(std::string_view field)
{
    size_t first = 0;
    while (first + 1 < field.size() && field[first] == '0') {
        ++first;
    }
    return std::string(field.substr(first));
}

} // namespace ZeroradaRudazazUdozar::SummaryFields
