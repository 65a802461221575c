#include "Upload/DTAZVParser.h"

#include "Common/Exceptions/Raise.h"
#include "Core/DTAParseException.h"

#include <vector>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/DTAZVParser"};

constexpr uint32_t kBlockSize = 128;
// The length field and the type character that start every record.
constexpr long kRecordHead = 5;
// Records Q and Z have exactly this length.
constexpr long kHeadAndTailLength = 256;

enum RecordType : int32_t { Q = 0, T = 1, U = 2, V = 3, W = 4, Z = 5, Unknown = 6 };

// Records Q and Z: exactly 256 bytes long and once per file, the length
// checked first.
void requireSingleRecord(long recordLength, bool seen, const char* wrongLength,
                         const char* duplicate,
                         SecurityApi::SourceLine where = SecurityApi::SourceLine::current())
{
    if (recordLength != kHeadAndTailLength) {
        SecurityApi::raise<DTAParseException>({kSource, where}, wrongLength);
    }
    if (seen) {
        SecurityApi::raise<DTAParseException>({kSource, where}, duplicate);
    }
}

} // namespace

int32_t DTAZVParser::getRecordType(std::string_view type)
{
    switch (type.empty() ? '\0' : type.front()) {
    case 'Q':
        return Q;
    case 'T':
        return T;
    case 'U':
        return U;
    case 'V':
        return V;
    case 'W':
        return W;
    case 'Z':
        return Z;
    default:
        return Unknown;
    }
}

std::string DTAZVParser::reverseDate(std::string_view date)
{
    // Characters, not bytes: a letter of the national character set in a
    // date field takes two bytes in UTF-8, and pairs of bytes would cut it.
    std::vector<size_t> starts;
    for (size_t i = 0; i < date.size(); ++i) {
        if ((static_cast<unsigned char>(date[i]) & 0xC0) != 0x80) {
            starts.push_back(i);
        }
    }
    if (starts.size() != 6) {
        return std::string(date);
    }
    starts.push_back(date.size());
    const auto pair = [&](size_t first) {
        return date.substr(starts[first], starts[first + 2] - starts[first]);
    };
    std::string reversed;
    reversed.reserve(date.size());
    reversed.append(pair(4)).append(pair(2)).append(pair(0));
    return reversed;
}

DtazvSummary DTAZVParser::parse()
{
    if (getLength() == 0 || getLength() % kBlockSize != 0) {
        SecurityApi::raise<DTAParseException>(kSource,
                                              "Unknown DTAZV format. Illegal length of file.");
    }
    rewind();
    DtazvSummary summary;
    bool seenQ = false;
    bool seenZ = false;
    // Records after Z are read too: a second Q or Z there is still refused.
    while (hasMoreData()) {
        const long recordLength = readNumber(4);
        switch (getRecordType(readText(1))) {
        case Q:
            requireSingleRecord(recordLength, seenQ, "Invalid DTAZV format. Record Q too short",
                                "Invalid DTAZV format. Duplicate record Q");
            readRecordQ(summary);
            seenQ = true;
            break;
        case T:
        case U:
        case V:
        case W:
            // A length below 5 gives a count near 2^32, beyond any file
            // this parser can hold, so the skip fails instead of stalling.
            skip(static_cast<uint32_t>(recordLength - kRecordHead));
            break;
        case Z:
            requireSingleRecord(recordLength, seenZ, "Invalid DTAZV format. Record Z too short",
                                "Invalid DTAZV format. Duplicate record Z");
            readRecordZ(summary);
            seenZ = true;
            break;
        default:
            SecurityApi::raise<DTAParseException>(kSource,
                                                  "Invalid DTAZV format. Unknown record type");
        }
    }
    if (!seenQ) {
        SecurityApi::raise<DTAParseException>(kSource,
                                              "Invalid DTAZV format. Missing record of type Q");
    }
    if (!seenZ) {
        SecurityApi::raise<DTAParseException>(kSource,
                                              "invalid DTAZV format. Missing record of type Z");
    }
    return summary;
}

void DTAZVParser::readRecordQ(DtazvSummary& summary)
{
    summary.setSenderBankCode(readText(8));
    summary.setCustomerNumber(readText(10));
    summary.setPrincipalLine1(readText(35));
    summary.setPrincipalLine2(readText(35));
    summary.setPrincipalLine3(readText(35));
    summary.setPrincipalLine4(readText(35));
    std::string creationDate = reverseDate(readText(6));
    (void)readText(2); // daily serial number
    std::string executionDate = reverseDate(readText(6));
    summary.setCreationDate(std::move(creationDate));
    summary.setExecutionDate(std::move(executionDate));
    skip(79);
}

void DTAZVParser::readRecordZ(DtazvSummary& summary)
{
    summary.setAmountSum(readText(15) + "00");
    summary.setRecordCount(readText(15));
    skip(221);
}

} // namespace ZeroradaRudazazUdozar
