#pragma once

#include <string>
#include <string_view>

namespace ZeroradaRudazazUdozar {

// The SEPA payment-file parser of the upload mode. So far it holds the
// conversions of the documents' ISO dates into the texts of a SepaSummary.
// They take the texts as the SEPA library holds them (ISO-8859-1) and give
// their results in the same form.
class SEPAParser {
public:
    // "2013-05-22", followed by anything, gives "22052013"; any other text
    // fails with SEPAParseException.
    static std::string toDateText(std::string_view isoDate);
    // The date part of a creation date and time, as toDateText gives it.
    static std::string toCreationDateText(std::string_view isoDateTime);
    // "2013-05-21T10:30:00.000+02:00" gives "10:30:00.000+02:00": hours,
    // minutes and seconds with colons, then whatever follows the seconds.
    static std::string toCreationTimeText(std::string_view isoDateTime);
};

} // namespace ZeroradaRudazazUdozar
