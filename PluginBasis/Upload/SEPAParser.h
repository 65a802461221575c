#pragma once

#include "Common/Values/ByteArray.h"
#include "Upload/SepaSummary.h"
#include "base/PaymorphObjectPtr.h"

#include <string>
#include <string_view>
#include <vector>

namespace Paymorph {
class CreditTransferDocument;
class DirectDebitDocument;
} // namespace Paymorph

namespace ZeroradaRudazazUdozar {

// The SEPA payment-file parser of the upload mode: reads a customer
// credit-transfer (pain.001) or direct-debit (pain.008) initiation with the
// SEPA library and gives one SepaSummary per payment information, in
// document order. Every failure leaves as SEPAParseException.
class SEPAParser {
public:
    // Keeps a copy of the file.
    explicit SEPAParser(const SecurityApi::ByteArray& file) : file_(file) {}

    std::vector<SepaSummary> parse() const;
    // The same over bytes the caller keeps; parse() hands in its copy. The
    // library's strings hold at most 2^31 - 1 bytes, so larger input fails
    // before the library reads anything.
    static std::vector<SepaSummary> parse(std::string_view file);

    // The walks over a parsed document; the summaries' texts are UTF-8.
    static std::vector<SepaSummary> parseCreditTransfer(
        const Paymorph::PaymorphObjectPtr<Paymorph::CreditTransferDocument>& document);
    static std::vector<SepaSummary>
    parseDirectDebit(const Paymorph::PaymorphObjectPtr<Paymorph::DirectDebitDocument>& document);

    // The conversions of the documents' ISO dates into the texts of a
    // SepaSummary. They take the texts as the SEPA library holds them
    // (ISO-8859-1) and give their results in the same form; a failure
    // quotes the text in UTF-8, as every message does.
    // "2013-05-22", followed by anything, gives "22052013"; any other text
    // fails with SEPAParseException.
    static std::string toDateText(std::string_view isoDate);
    // The date part of a creation date and time, as toDateText gives it.
    static std::string toCreationDateText(std::string_view isoDateTime);
    // "2013-05-21T10:30:00.000+02:00" gives "10:30:00.000+02:00": hours,
    // minutes and seconds with colons, then whatever follows the seconds.
    static std::string toCreationTimeText(std::string_view isoDateTime);

private:
    SecurityApi::ByteArray file_;
};

} // namespace ZeroradaRudazazUdozar
