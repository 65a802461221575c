/*
 * Turns the bytes of a SEPA document into summaries. Both parse overloads end in parseDocument,
 * where the library reads the text and the document type picks parseCreditTransfer or
 * parseDirectDebit; these run the same walk template with a different Side. Texts stay in the
 * library's ISO-8859-1 while they are cut, and become UTF-8 when they enter the matcher, a summary
 * or an error message. The handlers in parse narrow what goes wrong below them to
 * SEPAParseException.
 */
#include "Upload/SEPAParser.h"

#include "Common/Exceptions/Raise.h"
#include "Core/SEPAParseException.h"
#include "Core/Tools.h"
#include "Upload/SepaAmountSum.h"
#include "base/SepaParseException.h"
#include "model/CreditTransferDocument.h"
#include "model/DirectDebitDocument.h"
#include "xml/XmlParser.h"

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/SEPAParser"};

// The lazy ? after a fixed count such as {4} changes nothing: exactly four digits are still
// required.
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
    // The caller must have matched the date pattern first: substr throws std::out_of_range when it
    // starts beyond the end, and a slightly short text would give a short result.
    std::string text;
    text.reserve(8);
    text.append(isoDate.substr(8, 2)).append(isoDate.substr(5, 2)).append(isoDate.substr(0, 4));
    return text;
}

std::string bytes(const Paymorph::PaymorphString& text)
{
    // Gives the text a life of its own, since the view depends on the library string it looks
    // into.
    return std::string(text.view());
}

// What the credit-transfer and direct-debit walks read differently.
struct CreditTransferSide {
    static constexpr PaymentKind kind = PaymentKind::CreditTransfers;
    static Paymorph::PaymorphString
    requestedDate(const Paymorph::CreditTransferPaymentInformation& info)
    {
        return info.getRequestedExecutionDate();
    }
    static auto agent(const Paymorph::CreditTransferPaymentInformation& info)
    {
        return info.getDebtorAgent();
    }
    static auto account(const Paymorph::CreditTransferPaymentInformation& info)
    {
        return info.getDebtorAccount();
    }
    static auto party(const Paymorph::CreditTransferPaymentInformation& info)
    {
        return info.getDebtor();
    }
};

// The party that orders a direct debit is the creditor, so these accessors read that side. Their
// names must match those of CreditTransferSide, because walk calls them through its Side
// parameter.
struct DirectDebitSide {
    static constexpr PaymentKind kind = PaymentKind::DirectDebits;
    static Paymorph::PaymorphString
    requestedDate(const Paymorph::DirectDebitPaymentInformation& info)
    {
        return info.getRequestedCollectionDate();
    }
    static auto agent(const Paymorph::DirectDebitPaymentInformation& info)
    {
        return info.getCreditorAgent();
    }
    static auto account(const Paymorph::DirectDebitPaymentInformation& info)
    {
        return info.getCreditorAccount();
    }
    static auto party(const Paymorph::DirectDebitPaymentInformation& info)
    {
        return info.getCreditor();
    }
};

// Reads the group header once and copies its values into each summary, so a bad creation date or
// time fails the document even if it holds no payment information.
template <class Side, class Document> std::vector<SepaSummary> walk(const Document& document)
{
    const auto header = document.getGroupHeader();
    const std::string fileId = bytes(header->getMessageIdentification());
    const std::string creationDateTime = bytes(header->getCreationDateTime());
    const std::string creationDate = SEPAParser::toCreationDateText(creationDateTime);
    const std::string creationTime = SEPAParser::toCreationTimeText(creationDateTime);
    const std::string grouping = bytes(header->getGrouping());
    const std::string initiatingPartyName = bytes(header->getInitiatingParty()->getName());

    const int count = document.getPaymentInformationCount();
    // Compared without regard to case: "grpd" with two payment informations fails, with one it
    // passes.
    if (Tools::toUpper(grouping) == "GRPD" && count > 1) {
        SecurityApi::raise<SEPAParseException>(
            kSource,
            "Error parsing SEPA document. Grouping GRPD forbids more than one PaymentInformation");
    }

    std::vector<SepaSummary> summaries;
    summaries.reserve(static_cast<size_t>(count));
    for (int index = 0; index < count; ++index) {
        const auto info = document.getPaymentInformation(index);
        SepaSummary summary;
        summary.setFileId(ansiToUtf8(fileId));
        summary.setExecutionDate(
            ansiToUtf8(SEPAParser::toDateText(bytes(Side::requestedDate(*info)))));
        const auto agent = Side::agent(*info);
        // The BIC is optional here; without one the bank code stays the empty string.
        if (agent->hasBIC()) {
            summary.setBankCode(ansiToUtf8(bytes(agent->getBIC())));
        }
        summary.setAccountNumber(ansiToUtf8(bytes(Side::account(*info)->getIBAN())));
        summary.setKind(Side::kind);
        summary.setCreationDate(ansiToUtf8(creationDate));
        summary.setCreationTime(ansiToUtf8(creationTime));
        if (info->hasPaymentInformationIdentification()) {
            summary.setBatchReference(
                ansiToUtf8(bytes(info->getPaymentInformationIdentification())));
        }
        // The name given in the payment information wins; the initiating party's name from the
        // group header fills in when there is none.
        const auto party = Side::party(*info);
        summary.setPrincipal(
            ansiToUtf8(party->hasName() ? bytes(party->getName()) : initiatingPartyName));
        const int transactions = info->getTransactionInformationCount();
        summary.setTransactionCount(transactions);
        // A new sum for each payment information: "10.5" and "2,25" make 12 euros and 75 cents,
        // stored as "1275".
        SepaAmountSum sum;
        for (int t = 0; t < transactions; ++t) {
            sum.add(bytes(info->getTransactionInformation(t)->getInstructedAmount()));
        }
        summary.setAmountSum(ansiToUtf8(sum.toText()));
        summaries.push_back(std::move(summary));
    }
    return summaries;
}

std::vector<SepaSummary> parseDocument(std::string_view file)
{
    auto parser = Paymorph::XmlParser::create();
    parser->setInputData(Paymorph::PaymorphString::create(file));
    // Texts reach walk without a schema check, so their form cannot be taken for granted; dates
    // and amounts are matched against patterns before characters are cut out of them.
    parser->setValidation(false);
    switch (parser->getDocumentInfo().getDocumentType()) {
    case 0:
        return SEPAParser::parseCreditTransfer(Paymorph::CreditTransferDocument::parse(parser));
    case 1:
        return SEPAParser::parseDirectDebit(Paymorph::DirectDebitDocument::parse(parser));
    default:
        SecurityApi::raise<SEPAParseException>(
            kSource, "Error parsing SEPA document. Invalid document type");
    }
}

} // namespace

std::vector<SepaSummary> SEPAParser::parse() const
{
    // The view looks into file_ without copying it; the summaries own their strings, so they stay
    // valid after this object is gone.
    return parse(std::string_view(reinterpret_cast<const char*>(file_.get()), file_.size()));
}

std::vector<SepaSummary> SEPAParser::parse(std::string_view file)
{
    try {
        return parseDocument(file);
    } catch (const Paymorph::SepaParseException& e) {
        // The library's messages quote the document in its own ISO-8859-1.
        SecurityApi::raise<SEPAParseException>(kSource, ansiToUtf8(bytes(e.getMessage())));
    } catch (const SEPAParseException&) {
        // Must stand before the catch-all, which would otherwise replace a specific message, such
        // as that of an invalid amount, with the general one.
        throw;
    } catch (...) {
        // A document that reads but lacks a mandatory part, memory
        // exhaustion, a file too large for the library's strings.
        SecurityApi::raise<SEPAParseException>(kSource, "Error parsing SEPA document");
    }
}

std::vector<SepaSummary> SEPAParser::parseCreditTransfer(
    const Paymorph::PaymorphObjectPtr<Paymorph::CreditTransferDocument>& document)
{
    return walk<CreditTransferSide>(*document);
}

std::vector<SepaSummary> SEPAParser::parseDirectDebit(
    const Paymorph::PaymorphObjectPtr<Paymorph::DirectDebitDocument>& document)
{
    return walk<DirectDebitSide>(*document);
}

std::string SEPAParser::toDateText(std::string_view isoDate)
{
    if (!matches(kIsoDate, kAnything, isoDate)) {
        SecurityApi::raise<SEPAParseException>(
            kSource, "Error parsing SEPA document. Invalid ISO date: " + ansiToUtf8(isoDate));
    }
    return dayMonthYear(isoDate);
}

std::string SEPAParser::toCreationDateText(std::string_view isoDateTime)
{
    // A bare "2013-05-21" passes here; its missing time is caught by toCreationTimeText, which
    // walk calls next.
    if (!matches(kIsoDate, kAnything, isoDateTime)) {
        SecurityApi::raise<SEPAParseException>(
            kSource,
            "Error parsing SEPA document. Invalid ISO date and time: " + ansiToUtf8(isoDateTime));
    }
    return dayMonthYear(isoDateTime);
}

std::string SEPAParser::toCreationTimeText(std::string_view isoDateTime)
{
    if (!matches(kIsoDate, kIsoTime, isoDateTime)) {
        SecurityApi::raise<SEPAParseException>(
            kSource,
            "Error parsing SEPA document. Invalid ISO date and time: " + ansiToUtf8(isoDateTime));
    }
    // The pattern has fixed the places: T at index 10, hours at 11, minutes at 14, seconds at 17,
    // so the cuts lie inside the text.
    std::string text;
    text.append(isoDateTime.substr(11, 2)).append(":");
    text.append(isoDateTime.substr(14, 2)).append(":");
    text.append(isoDateTime.substr(17));
    return text;
}

} // namespace ZeroradaRudazazUdozar
