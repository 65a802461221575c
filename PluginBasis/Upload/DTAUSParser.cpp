#include "Upload/DTAUSParser.h"

#include "Common/Raise.h"
#include "Core/DTAParseException.h"
#include "Core/Tools.h"

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/DTAUSParser"};

constexpr uint32_t kBlockSize = 128;
// The length field and the type character that start every record.
constexpr uint32_t kRecordHead = 5;

// A C record fills the whole blocks that its logical length (the length
// field) plus its fixed tail covers. The field is taken as unsigned 32 bits
// and the sum formed in 64, so that a negative or absurd field gives a
// length beyond any file rather than a wrapped, small one.
uint64_t physicalLengthOfRecordC(long recordLength)
{
    const uint64_t logical = static_cast<uint32_t>(recordLength);
    const uint64_t length = logical + (logical > 256 ? 12 : 11);
    return (length + kBlockSize - 1) / kBlockSize * kBlockSize;
}

} // namespace

std::vector<DtausSummary> DTAUSParser::parse()
{
    if (getLength() == 0 || getLength() % kBlockSize != 0) {
        SecurityApi::raise<DTAParseException>(kSource,
                                              "Unknown DTAUS format. Illegal length of file.");
    }
    rewind();
    std::vector<DtausSummary> summaries;
    while (hasMoreData()) {
        summaries.push_back(parseLogicalFile());
    }
    return summaries;
}

DtausSummary DTAUSParser::parseLogicalFile()
{
    DtausSummary summary;
    bool seenA = false;
    bool seenE = false;
    while (hasMoreData() && !seenE) {
        const long recordLength = readNumber(4);
        const std::string type = readText(1);
        const char selector = type.empty() ? '\0' : type.front();
        if (selector == 'A') {
            if (seenA) {
                SecurityApi::raise<DTAParseException>(kSource,
                                                      "Invalid DTAUS format. Duplicate record A");
            }
            readRecordA(summary);
            seenA = true;
        } else if (selector == 'C') {
            skipRecordC(recordLength);
        } else if (selector == 'E') {
            readRecordE(summary);
            seenE = true;
        } else {
            SecurityApi::raise<DTAParseException>(
                kSource, "Unknown DTAUS format. Unknown record type " + type +
                             ", record length = " + Tools::toString(recordLength) +
                             ", at position = " + Tools::toString(long{getPosition()}));
        }
    }
    if (!seenA) {
        SecurityApi::raise<DTAParseException>(kSource,
                                              "Invalid DTAUS format. Missing record of type A");
    }
    if (!seenE) {
        SecurityApi::raise<DTAParseException>(kSource,
                                              "Invalid DTAUS format. Missing record of type E");
    }
    return summary;
}

void DTAUSParser::readRecordA(DtausSummary& summary)
{
    const std::string kind = readText(2);
    if (kind == "GK") {
        summary.setKind(PaymentKind::CreditTransfers);
    } else if (kind == "LK") {
        summary.setKind(PaymentKind::DirectDebits);
    } else {
        SecurityApi::raise<DTAParseException>(kSource,
                                              "Invalid DTAUS format. Invalid type: " + kind);
    }
    summary.setSenderBankCode(readText(8));
    skip(8);
    summary.setPrincipal(readText(27));
    summary.setCreationDate(readText(6));
    skip(4);
    summary.setAccountNumber(readText(10));
    skip(10);
    skip(15);
    summary.setExecutionDate(readText(8));
    skip(24);
    (void)readText(1); // currency code
}

void DTAUSParser::skipRecordC(long recordLength)
{
    skip(physicalLengthOfRecordC(recordLength) - kRecordHead);
}

void DTAUSParser::readRecordE(DtausSummary& summary)
{
    skip(5);
    summary.setRecordCount(readText(7));
    (void)readText(13); // sum of the DM amounts
    summary.setAccountNumberSum(readText(17));
    summary.setBankCodeSum(readText(17));
    summary.setAmountSum(readText(13));
    skip(51);
}

} // namespace ZeroradaRudazazUdozar
