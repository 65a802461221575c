#pragma once

#include "Upload/DTAParser.h"
#include "Upload/DtausSummary.h"

#include <vector>

namespace ZeroradaRudazazUdozar {

// Summarises a DTAUS file (German domestic credit transfers and direct
// debits in 128-byte blocks): one summary per logical file, that is per
// record A, its C records and its record E. Only what the summary needs is
// checked: the file length, the record types, one A before each E and the
// kind of record A.
class DTAUSParser : public DTAParser {
public:
    using DTAParser::DTAParser;

    // The summaries in file order; DTAParseException on the first fault.
    std::vector<DtausSummary> parse();

private:
    DtausSummary parseLogicalFile();
    void readRecordA(DtausSummary& summary);
    void skipRecordC(long recordLength);
    void readRecordE(DtausSummary& summary);
};

} // namespace ZeroradaRudazazUdozar
