#include "Upload/SEPAParser.h"

#include "Common/Raise.h"
#include "Core/SEPAParseException.h"
#include "Core/Tools.h"

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/SEPAParser"};

constexpr std::string_view kIsoDate = "\\d{4}?-\\d{2}?-\\d{2}?";
constexpr std::string_view kAnything = ".*";
constexpr std::string_view kIsoTime = "T\\d{2}:\\d{2}:\\d{2}?.*";

// The matcher works on UTF-8, in which a single ISO-8859-1 letter after
// the date would be no valid text at all and so never match. The converted
// text keeps the positions of the ASCII date and time in front.
bool matches(std::string_view datePattern, std::string_view tail, std::string_view text)
{
    std::string pattern(datePattern);
    pattern.append(tail);
    return Tools::regexMatch(pattern, ansiToUtf8(text));
}

// Characters 9-10, 6-7 and 1-4 of an ISO date.
std::string dayMonthYear(std::string_view isoDate)
{
    std::string text;
    text.reserve(8);
    text.append(isoDate.substr(8, 2)).append(isoDate.substr(5, 2)).append(isoDate.substr(0, 4));
    return text;
}

} // namespace

std::string SEPAParser::toDateText(std::string_view isoDate)
{
    if (!matches(kIsoDate, kAnything, isoDate)) {
        SecurityApi::raise<SEPAParseException>(
            kSource, "Error parsing SEPA document. Invalid ISO date: " + std::string(isoDate));
    }
    return dayMonthYear(isoDate);
}

std::string SEPAParser::toCreationDateText(std::string_view isoDateTime)
{
    if (!matches(kIsoDate, kAnything, isoDateTime)) {
        SecurityApi::raise<SEPAParseException>(
            kSource,
            "Error parsing SEPA document. Invalid ISO date and time: " + std::string(isoDateTime));
    }
    return dayMonthYear(isoDateTime);
}

std::string SEPAParser::toCreationTimeText(std::string_view isoDateTime)
{
    if (!matches(kIsoDate, kIsoTime, isoDateTime)) {
        SecurityApi::raise<SEPAParseException>(
            kSource,
            "Error parsing SEPA document. Invalid ISO date and time: " + std::string(isoDateTime));
    }
    std::string text;
    text.append(isoDateTime.substr(11, 2)).append(":");
    text.append(isoDateTime.substr(14, 2)).append(":");
    text.append(isoDateTime.substr(17));
    return text;
}

} // namespace ZeroradaRudazazUdozar
