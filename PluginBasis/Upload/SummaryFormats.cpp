/*
 * Cuts dates and amounts that arrive as plain digit strings and joins the pieces with separators
 * chosen through isDotted, the one place that sorts languages into the two styles.
 */
#include "Upload/SummaryFormats.h"

namespace ZeroradaRudazazUdozar {

namespace {

bool isDotted(Language language)
{
    return language == Language::German || language == Language::French;
}

} // namespace

std::string formatSummaryDate(Language language, const std::string& date)
{
    if (date.size() != 6 && date.size() != 8) {
        return date;
    }
    const std::string day = date.substr(0, 2);
    const std::string month = date.substr(2, 2);
    // "210513" and "21052013" both give the year "2013".
    const std::string year = date.size() == 6 ? "20" + date.substr(4, 2) : date.substr(4, 4);
    if (isDotted(language)) {
        return day + "." + month + "." + year;
    }
    return year + "/" + month + "/" + day;
}

std::string formatSummaryAmount(Language language, const std::string& cents)
{
    const char thousands = isDotted(language) ? '.' : ',';
    const char decimal = isDotted(language) ? ',' : '.';
    std::string digits = cents;
    if (digits.size() < 3) {
        digits.insert(0, 3 - digits.size(), '0');
    }
    const size_t integerLength = digits.size() - 2;
    std::string text;
    text.reserve(digits.size() + integerLength / 3 + 1);
    for (size_t i = 0; i < integerLength; ++i) {
        // Groups are counted from the right: with "1234567" the integer part has 5 digits, so one
        // separator goes in before index 2, between "12" and "345".
        if (i != 0 && (integerLength - i) % 3 == 0) {
            text += thousands;
        }
        text += digits[i];
    }
    text += decimal;
    text.append(digits, integerLength, 2);
    return text;
}

} // namespace ZeroradaRudazazUdozar
