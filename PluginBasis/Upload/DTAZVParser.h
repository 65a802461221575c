#pragma once

#include "Upload/DTAParser.h"
#include "Upload/DtazvSummary.h"

#include <string>
#include <string_view>

namespace ZeroradaRudazazUdozar {

// Summarises a DTAZV file (German foreign payments): the principal from
// record Q and the totals from record Z. Checks the record types, that Q
// and Z occur once each and are 256 bytes long; neither their order nor the
// contents of any record.
class DTAZVParser : public DTAParser {
public:
    using DTAParser::DTAParser;

    // DTAParseException on the first fault.
    DtazvSummary parse();

    // 0 for "Q", 1 to 4 for "T", "U", "V", "W", 5 for "Z", 6 for anything
    // else; only the first byte counts.
    static int32_t getRecordType(std::string_view type);
    // YYMMDD becomes DDMMYY: the UTF-8 characters 5-6, 3-4 and 1-2 of a text
    // of six; a text of any other length is returned as it is.
    static std::string reverseDate(std::string_view date);

private:
    void readRecordQ(DtazvSummary& summary);
    void readRecordZ(DtazvSummary& summary);
};

} // namespace ZeroradaRudazazUdozar
