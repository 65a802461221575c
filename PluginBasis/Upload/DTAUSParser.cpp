#include "Upload/DTAUSParser.h"

#include "Common/Exceptions/Raise.h"
#include "Core/DTAParseException.h"
#include "Core/Tools.h"

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/DTAUSParser"};

constexpr uint32_t kBlockSize = 128;
// The length field and the type character that start every record.
constexpr uint32_t kRecordHead = 5;

// A C record holds 187 bytes of its own and 29 for each extension part;
// its length field counts them. The first block takes 128 of them, the
// second the rest of the fixed part, up to two extensions and 11 blanks,
// and every further block four extensions and 12 blanks. The field is taken
// as unsigned 32 bits and the length formed in 64, so that a negative or
// absurd field gives a length beyond any file rather than a wrapped, small
// one.
constexpr uint64_t kDataOfFirstTwoBlocks = 2 * kBlockSize - 11;
constexpr uint64_t kDataOfFurtherBlock = kBlockSize - 12;

uint64_t physicalLengthOfRecordC(long recordLength)
{
    const uint64_t logical = static_cast<uint32_t>(recordLength);
    if (logical <= kDataOfFirstTwoBlocks) {
        return (logical + 11 + kBlockSize - 1) / kBlockSize * kBlockSize;
    }
    const uint64_t furtherBlocks =
        (logical - kDataOfFirstTwoBlocks + kDataOfFurtherBlock - 1) / kDataOfFurtherBlock;
    return (2 + furtherBlocks) * kBlockSize;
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
    // A length field without digits reads as 0. No C record is that short:
    // taken as one block, such a field would let the reading go on from a
    // place where no record starts.
    if (recordLength == 0) {
        SecurityApi::raise<DTAParseException>(kSource, "Invalid DTAUS format. Record C too short");
    }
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
