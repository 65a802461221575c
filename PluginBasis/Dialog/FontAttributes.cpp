/*
 * Turns a comma list of font attribute names into flags, splitting it into tokens and comparing
 * each one in upper case.
 */
#include "Dialog/FontAttributes.h"

#include "Common/Text/StringTokenizer.h"
#include "Core/Tools.h"

#include <string>

namespace ZeroradaRudazazUdozar {

FontAttributes parseFontAttributes(std::string_view text)
{
    FontAttributes attributes;
    SecurityApi::StringTokenizer tokens(std::string(text), ',');
    while (tokens.hasMoreTokens()) {
        // Entries are compared as a whole: "SemiBold,medium" sets semibold and medium but not
        // bold. A repeated entry changes nothing, and an empty list leaves the three flags false.
        const std::string part = Tools::toUpper(tokens.nextToken());
        if (part == "BOLD") {
            attributes.bold = true;
        } else if (part == "SEMIBOLD") {
            attributes.semibold = true;
        } else if (part == "MEDIUM") {
            attributes.medium = true;
        }
    }
    return attributes;
}

} // namespace ZeroradaRudazazUdozar
