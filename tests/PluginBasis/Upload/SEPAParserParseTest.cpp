// SEPAParser::parse over whole files: the public samples, files of our own
// writer, documents built in the model for the walk's rules, and the ways a
// file fails.
#include "Upload/SEPAParser.h"

#include "Core/SEPAParseException.h"
#include "model/CreditTransferDocument.h"
#include "model/DirectDebitDocument.h"
#include "platform/TextConversion.h"
#include "support/SchemaValidDocuments.h"

#include "support/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/mman.h>

using namespace ZeroradaRudazazUdozar;
using Paymorph::PaymorphString;

namespace {

std::string failureOf(const std::function<void()>& call)
{
    return ZsTest::exactMessageOf<SEPAParseException>(call);
}

// Reads a sample from the directory ZS_SEPA_SAMPLE_DATA, in binary mode so that its bytes, line
// ends included, arrive unaltered. If the file cannot be opened, the expectation records its name
// and the result is an empty text, so the calling test carries on and fails further down as well.
std::string sample(const std::string& name)
{
    std::ifstream in(std::string(ZS_SEPA_SAMPLE_DATA) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Takes the whole way from bytes to summaries. Tests of the walk's rules call parseCreditTransfer
// or parseDirectDebit with a model document instead and leave out the reading of XML.
std::vector<SepaSummary> parseText(const std::string& text)
{
    return SEPAParser(SecurityApi::ByteArray(text)).parse();
}

// Replaces the first occurrence. A missing pattern is reported as a failure, because a changed
// sample would otherwise leave the text intact and the test would check nothing. The check is an
// EXPECT since a fatal ASSERT cannot be used in a function that returns a value.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Filled by position in the samples test. Most members are strings, so two swapped values would
// still compile; keep the order here and there in step.
struct Expected {
    PaymentKind kind;
    std::string fileId;
    std::string batchReference;
    std::string creationDate;
    std::string creationTime;
    std::string principal;
    int32_t transactionCount;
    std::string accountNumber;
    std::string bankCode;
    std::string executionDate;
    std::string amountSum;
};

// Non-fatal checks, so one run shows each field that differs.
void expectSummary(const SepaSummary& s, const Expected& e)
{
    EXPECT_EQ(s.getKind(), e.kind);
    EXPECT_EQ(s.getFileId(), e.fileId);
    EXPECT_EQ(s.getBatchReference(), e.batchReference);
    EXPECT_EQ(s.getCreationDate(), e.creationDate);
    EXPECT_EQ(s.getCreationTime(), e.creationTime);
    EXPECT_EQ(s.getPrincipal(), e.principal);
    EXPECT_EQ(s.getTransactionCount(), e.transactionCount);
    EXPECT_EQ(s.getAccountNumber(), e.accountNumber);
    EXPECT_EQ(s.getBankCode(), e.bankCode);
    EXPECT_EQ(s.getExecutionDate(), e.executionDate);
    EXPECT_EQ(s.getAmountSum(), e.amountSum);
}

// A credit transfer that passes every rule of the walk: one payment
// information per amount list, each with debtor, account and agent.
Paymorph::PaymorphObjectPtr<Paymorph::CreditTransferDocument>
creditTransfer(const std::vector<std::vector<std::string>>& amountsPerPaymentInformation)
{
    // The values set here come back in the tests' expectations: MSG-1 as the file id, the creation
    // time split into 21052013 and 10:30:00.000+02:00. An empty outer list leaves a document with
    // a group header and no payment information.
    auto document = Paymorph::CreditTransferDocument::create();
    auto header = document->createGroupHeader();
    header->setMessageIdentification("MSG-1");
    header->setCreationDateTime("2013-05-21T10:30:00.000+02:00");
    header->createInitiatingParty()->setName("Initiator");
    int number = 0;
    for (const auto& amounts : amountsPerPaymentInformation) {
        auto info = document->addPaymentInformation();
        // Numbered from PMT-1 in list order, so a test can tell which summary belongs to which
        // amount list.
        info->setPaymentInformationIdentification(
            PaymorphString::create("PMT-" + std::to_string(++number)));
        info->setRequestedExecutionDate("2013-05-22");
        info->createDebtor()->setName("Debtor");
        info->createDebtorAccount()->setIBAN("DE87200500001234567890");
        info->createDebtorAgent()->setBIC("BANKDEFFXXX");
        for (const auto& amount : amounts) {
            // The amount is stored as text, which lets tests put in "2,5", an empty text or "x"
            // and leave the judgement to the parser.
            info->addTransactionInformation()->setInstructedAmount(PaymorphString::create(amount));
        }
    }
    return document;
}

} // namespace

TEST(SEPAParserParse, PublicSamplesGiveTheirSummaries)
{
    // Dates change from 2010-11-25 to 25112010, and the time is kept as text with its fraction and
    // zone. The sum is in hundredths without a separator, so 6655.86 appears as 665586.
    const Expected transfer{PaymentKind::CreditTransfers,
                            "Message-ID-4711",
                            "Payment-Information-ID-4711",
                            "11112010",
                            "09:30:47.000Z",
                            "Debtor Name",
                            2,
                            "DE87200500001234567890",
                            "BANKDEFFXXX",
                            "25112010",
                            "665586"};
    // The three schema variants must lead to the same summary.
    for (const char* name : {"sepa_king-pain.001.001.03.xml", "sepa_king-pain.001.002.03.xml",
                             "sepa_king-pain.001.003.03.xml"}) {
        SCOPED_TRACE(name);
        const auto summaries = parseText(sample(name));
        // Fatal, because the next line reads the first element.
        ASSERT_EQ(summaries.size(), 1U);
        expectSummary(summaries[0], transfer);
    }
}

TEST(SEPAParserParse, PublicDirectDebitSamplesGiveTheirSummaries)
{
    for (const char* name : {"sepa_king-pain.008.001.02.xml", "sepa_king-pain.008.002.02.xml",
                             "sepa_king-pain.008.003.02.xml"}) {
        SCOPED_TRACE(name);
        const auto summaries = parseText(sample(name));
        ASSERT_EQ(summaries.size(), 1U);
        EXPECT_EQ(summaries[0].getKind(), PaymentKind::DirectDebits);
        EXPECT_EQ(summaries[0].getTransactionCount(), 2);
        EXPECT_EQ(summaries[0].getAmountSum(), "665586");
        EXPECT_EQ(summaries[0].getCreationTime(), "09:30:47.000Z");
    }
}

TEST(SEPAParserParse, OurOwnFilesWithUmlautsGiveUtf8Summaries)
{
    auto transfer = ZsTest::schemaValidCreditTransferDocument(Paymorph::VARIANT_ZKA005);
    // The model takes one byte per umlaut, here FC and F6, while the summary must hold two-byte
    // UTF-8. The ampersand has to survive as well, escaped on writing and restored on reading.
    transfer->getPaymentInformation(0)->getDebtor()->setName("M\xFCller & S\xF6hne");
    // The literal is split before the "e": a hex escape takes in as many hex digits as follow, so
    // \xDFe would be read as a single character.
    transfer->getGroupHeader()->setMessageIdentification("Gr\xFC\xDF"
                                                         "e");
    // The view points into the result of toXml, which lives until the end of this statement; the
    // copy into a string keeps the text for the parser.
    const auto transfers = parseText(std::string(transfer->toXml().view()));
    ASSERT_EQ(transfers.size(), 1U);
    EXPECT_EQ(transfers[0].getPrincipal(), "M\xC3\xBCller & S\xC3\xB6hne");
    EXPECT_EQ(transfers[0].getFileId(), "Gr\xC3\xBC\xC3\x9F"
                                        "e");
    EXPECT_EQ(transfers[0].getTransactionCount(), 2);

    auto debit = ZsTest::schemaValidDirectDebitDocument(Paymorph::VARIANT_ZKA004);
    debit->getPaymentInformation(0)->getCreditor()->setName("Gl\xE4ubiger \xC4pfel");
    const auto debits = parseText(std::string(debit->toXml().view()));
    ASSERT_EQ(debits.size(), 1U);
    EXPECT_EQ(debits[0].getKind(), PaymentKind::DirectDebits);
    EXPECT_EQ(debits[0].getPrincipal(), "Gl\xC3\xA4ubiger \xC3\x84pfel");
}

TEST(SEPAParserParse, OtherDocumentsAreRefused)
{
    // A Document whose message element is empty. Its name alone has to lead to the refusal.
    const auto document = [](const std::string& root) {
        return "<?xml version=\"1.0\"?><Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:x\"><" +
               root + "/></Document>";
    };
    std::vector<std::string> texts;
    // "CstmrCdtTrfInitnX" begins with the name of the credit transfer element, so comparing just
    // the beginning of the name would let it through.
    for (const char* root : {"CstmrPmtStsRpt", "BkToCstmrAcctRpt", "BkToCstmrStmt",
                             "BkToCstmrDbtCdtNtfctn", "CstmrCdtTrfInitnX", "Other"}) {
        texts.push_back(document(root));
    }
    const std::string transfer = sample("sepa_king-pain.001.001.03.xml");
    // A container around a genuine credit transfer is refused too. The inner text starts at
    // <Document because an XML declaration is allowed only at the very start of a file.
    texts.push_back("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<conxml xmlns=\"urn:conxml:xsd:container.nnn.001.02\"><ContainerId>"
                    "<SenderId>SENDER</SenderId><IdType>EBIC</IdType><TimeStamp>093047000"
                    "</TimeStamp></ContainerId><CreDtTm>2010-11-11T09:30:47.000Z</CreDtTm>"
                    "<MsgPain001>" +
                    transfer.substr(transfer.find("<Document")) + "</MsgPain001></conxml>");
    texts.push_back("<?xml version=\"1.0\"?><Other/>");
    for (const auto& text : texts) {
        EXPECT_EQ(failureOf([&] { parseText(text); }),
                  "Error parsing SEPA document. Invalid document type")
            << text.substr(0, 120);
    }
}

TEST(SEPAParserParse, FailuresKeepTheirOriginsMessage)
{
    const std::string transfer = sample("sepa_king-pain.001.001.03.xml");
    // Each case damages one place of a sample that is otherwise read without error. The patterns
    // must match the sample exactly, including the line breaks and indentation around the debtor.
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        // The parser's own rules pass unchanged.
        {replaced(transfer, "<ReqdExctnDt>2010-11-25", "<ReqdExctnDt>25.11.2010"),
         "Error parsing SEPA document. Invalid ISO date: 25.11.2010"},
        {replaced(transfer, "2010-11-11T09:30:47.000Z", "2010-11-11"),
         "Error parsing SEPA document. Invalid ISO date and time: 2010-11-11"},
        {replaced(transfer, ">6543.14<", ">1 000<"),
         "Error parsing SEPA document. Invalid amount: 1 000"},
        // The reader's grammar misses mandatory parts even without
        // validation; its text names every variant it tried.
        {replaced(transfer, "<Dbtr>\n        <Nm>Debtor Name</Nm>\n      </Dbtr>", ""),
         "Error parsing SepaDocument::VARIANT_ZKA007: Wrong element 'DbtrAcct' was found instead "
         "of 'Dbtr' - Path: /Document/CstmrCdtTrfInitn/PmtInf[1]/Dbtr\n"
         "Error parsing SepaDocument::VARIANT_ZKA006: Wrong element 'DbtrAcct' was found instead "
         "of 'Dbtr' - Path: /Document/CstmrCdtTrfInitn/PmtInf[1]/Dbtr\n"
         "Error parsing SepaDocument::VARIANT_ZKA005: Wrong element 'DbtrAcct' was found instead "
         "of 'Dbtr' - Path: /Document/CstmrCdtTrfInitn/PmtInf[1]/Dbtr"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failureOf([&] { parseText(c.text); }), c.message);
    }
}

// Messages quote what the document holds in UTF-8, whether the file is
// written in UTF-8 or in ISO-8859-1: the library's own about an element and
// the parser's about dates and amounts.
TEST(SEPAParserParse, MessagesQuoteTheDocumentInUtf8)
{
    const std::string utf8 = sample("sepa_king-pain.001.001.03.xml");
    // The remaining bytes are the same in both files; the declaration decides how the inserted
    // letter is decoded. É is C3 89 in UTF-8 and the single byte C9 in ISO-8859-1.
    const std::string latin1 = replaced(utf8, "encoding=\"UTF-8\"", "encoding=\"ISO-8859-1\"");
    const std::string tre = "TR\xC3\x89";
    // The @ marks where the faulty value goes. It is filled in per encoding, so one row serves
    // both files. In the date and time row the T of the value falls where the separator belongs,
    // giving 2010-11-11TRÉ.
    const struct {
        std::string from;
        std::string to;
        std::string message; // empty: the library's, which names every variant
    } cases[] = {
        {"<PmtMtd>TRF<", "<PmtMtd>@<", ""},
        {"<ReqdExctnDt>2010-11-25", "<ReqdExctnDt>@",
         "Error parsing SEPA document. Invalid ISO date: " + tre},
        {"2010-11-11T09:30:47.000Z", "2010-11-11@",
         "Error parsing SEPA document. Invalid ISO date and time: 2010-11-11" + tre},
        {">6543.14<", ">@<", "Error parsing SEPA document. Invalid amount: " + tre},
    };
    for (const auto& c : cases) {
        for (const auto& [file, letter] :
             {std::pair{utf8, std::string("\xC3\x89")}, std::pair{latin1, std::string("\xC9")}}) {
            // The letter goes into the replacement in the file's own encoding, whereas the
            // expected messages always hold it in UTF-8.
            const std::string faulty = replaced(c.to, "@", "TR" + letter);
            const std::string message =
                failureOf([&] { parseText(replaced(file, c.from, faulty)); });
            SCOPED_TRACE(c.from + (letter.size() == 1 ? " in ISO-8859-1" : " in UTF-8"));
            // A lone C9 copied from the ISO-8859-1 file would fail here even if the rest of the
            // message were right.
            EXPECT_TRUE(Platform::isValidUtf8(message)) << message;
            if (c.message.empty()) {
                // The library puts the value in single quotes. Its full text lists several
                // variants, so just the quoted part is looked for.
                EXPECT_NE(message.find("'" + tre + "'"), std::string::npos) << message;
            } else {
                EXPECT_EQ(message, c.message);
            }
        }
    }
}

TEST(SEPAParserParse, LibraryMessagesPassUnchanged)
{
    // Broken XML and an empty file fail in the library; its text is kept.
    for (const std::string& text : {std::string(), std::string("<Document"),
                                    sample("sepa_king-pain.001.001.03.xml").substr(0, 600)}) {
        const std::string message = failureOf([&] { parseText(text); });
        EXPECT_FALSE(message.empty());
        // The bare general text would mean that the library's own message had been lost on the
        // way.
        EXPECT_NE(message, "Error parsing SEPA document");
    }
}

TEST(SEPAParserParse, NestedEntitiesDoNotExpand)
{
    // Each entity a1 to a9 consists of ten references to the one before. Fully expanded, &a9;
    // would give 10^9 times "lol", about 3 GB from a file of a few kilobytes.
    std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE Document [\n<!ENTITY a0 \"lol\">\n";
    for (int i = 1; i < 10; ++i) {
        text += "<!ENTITY a" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) {
            text += "&a" + std::to_string(i - 1) + ";";
        }
        text += "\">\n";
    }
    text += "]>\n";
    const std::string transfer = sample("sepa_king-pain.001.001.03.xml");
    // The DOCTYPE must stand before the root element, so the sample is taken from <Document on and
    // follows the entity declarations. The reference sits in a name that the parser would
    // otherwise read.
    text += replaced(transfer.substr(transfer.find("<Document")), "Debtor Name", "&a9;");
    // Any non-empty failure text will do; which limit stops the expansion is left open.
    EXPECT_FALSE(failureOf([&] { parseText(text); }).empty());
}

TEST(SEPAParserParse, FilesOfTwoGibibytesFailBeforeTheyAreRead)
{
    // Untouched anonymous pages: the size is there, the memory is not.
    const size_t size = size_t{1} << 31;
    void* pages =
        mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    // Uses the overload that takes a view, since building a ByteArray from a string as parseText
    // does would need the two gibibytes in memory.
    EXPECT_EQ(failureOf([&] {
                  SEPAParser::parse(std::string_view(static_cast<const char*>(pages), size));
              }),
              "Error parsing SEPA document");
    munmap(pages, size);
}

TEST(SEPAParserParse, GroupingGrpdAllowsOnePaymentInformation)
{
    // The keyword counts in any mix of cases. Two payment informations break the rule and one
    // keeps it.
    for (const char* grouping : {"GRPD", "grpd", "Grpd"}) {
        auto two = creditTransfer({{"1"}, {"2"}});
        two->getGroupHeader()->setGrouping(grouping);
        EXPECT_EQ(
            failureOf([&] { SEPAParser::parseCreditTransfer(two); }),
            "Error parsing SEPA document. Grouping GRPD forbids more than one PaymentInformation");
        auto one = creditTransfer({{"1"}});
        one->getGroupHeader()->setGrouping(grouping);
        EXPECT_EQ(SEPAParser::parseCreditTransfer(one).size(), 1U);
    }
    // MIXD allows several payment informations, and each gives its own summary with the header's
    // values repeated. Comma and point both separate decimals: 1 + 2,5 = 3.50 becomes "350". The
    // sum 0.05 becomes "005", keeping a digit for the whole units.
    auto mixed = creditTransfer({{"1", "2,5"}, {"0.05"}});
    mixed->getGroupHeader()->setGrouping("MIXD");
    const auto summaries = SEPAParser::parseCreditTransfer(mixed);
    ASSERT_EQ(summaries.size(), 2U);
    for (const auto& s : summaries) {
        EXPECT_EQ(s.getFileId(), "MSG-1");
        EXPECT_EQ(s.getCreationDate(), "21052013");
        EXPECT_EQ(s.getCreationTime(), "10:30:00.000+02:00");
    }
    EXPECT_EQ(summaries[0].getBatchReference(), "PMT-1");
    EXPECT_EQ(summaries[0].getAmountSum(), "350");
    EXPECT_EQ(summaries[0].getTransactionCount(), 2);
    EXPECT_EQ(summaries[1].getBatchReference(), "PMT-2");
    EXPECT_EQ(summaries[1].getAmountSum(), "005");
}

TEST(SEPAParserParse, MissingOptionalPartsGiveTheirFallbacks)
{
    // No payment information is not an error; it gives an empty list.
    EXPECT_TRUE(SEPAParser::parseCreditTransfer(creditTransfer({})).empty());

    // The empty amount adds nothing to the sum but still counts as a transaction: 12.50 + 0.50 =
    // 13.00 gives "1300" with a count of 3.
    auto document = creditTransfer({{"12,5", "0.50", ""}});
    auto info = document->getPaymentInformation(0);
    // These calls replace the named debtor and the agent set by creditTransfer. Without a debtor's
    // name the initiating party's name is used, and without a BIC the bank code stays empty.
    info->createDebtor();      // a debtor without a name
    info->createDebtorAgent(); // an agent without a BIC
    const auto summaries = SEPAParser::parseCreditTransfer(document);
    ASSERT_EQ(summaries.size(), 1U);
    EXPECT_EQ(summaries[0].getPrincipal(), "Initiator");
    EXPECT_EQ(summaries[0].getBankCode(), "");
    EXPECT_EQ(summaries[0].getAmountSum(), "1300");
    EXPECT_EQ(summaries[0].getTransactionCount(), 3);
}

TEST(SEPAParserParse, MissingMandatoryPartsFailTheWalk)
{
    // The walk leaves the library's exception to parse, which turns it into
    // "Error parsing SEPA document".
    auto noDebtor = Paymorph::CreditTransferDocument::create();
    noDebtor->createGroupHeader()->setCreationDateTime("2013-05-21T10:30:00");
    noDebtor->getGroupHeader()->createInitiatingParty();
    noDebtor->addPaymentInformation()->setRequestedExecutionDate("2013-05-22");
    noDebtor->getPaymentInformation(0)->createDebtorAgent();
    noDebtor->getPaymentInformation(0)->createDebtorAccount();
    EXPECT_THROW(SEPAParser::parseCreditTransfer(noDebtor), Paymorph::InvalidDocumentException);
    // Here even the group header is missing.
    EXPECT_THROW(SEPAParser::parseDirectDebit(Paymorph::DirectDebitDocument::create()),
                 Paymorph::InvalidDocumentException);
}

TEST(SEPAParserParse, ChecksRunInTheOrderOfTheWalk)
{
    // A bad creation time is found before the grouping rule, the date before
    // the amounts.
    auto document = creditTransfer({{"x"}, {"1"}});
    document->getGroupHeader()->setGrouping("GRPD");
    document->getGroupHeader()->setCreationDateTime("2013-05-21");
    EXPECT_EQ(failureOf([&] { SEPAParser::parseCreditTransfer(document); }),
              "Error parsing SEPA document. Invalid ISO date and time: 2013-05-21");
    // With a single payment information and a good header, the date and the amount are the faults
    // left to compare.
    auto dated = creditTransfer({{"x"}});
    dated->getPaymentInformation(0)->setRequestedExecutionDate("22.05.2013");
    EXPECT_EQ(failureOf([&] { SEPAParser::parseCreditTransfer(dated); }),
              "Error parsing SEPA document. Invalid ISO date: 22.05.2013");
}
