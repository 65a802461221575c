// The document writers: declaration, namespace and root per variant,
// refusals, element order of the upper levels, and toXml against writeFile.
#include "base/InvalidDocumentException.h"
#include "base/ParameterException.h"
#include "model/CreditTransferDocument.h"
#include "model/DirectDebitDocument.h"
#include "support/PaymorphMessage.h"
#include "support/SepaDocumentBuilder.h"
#include "support/TestPaths.h"
#include "writer/XmlWriter.h"
#include "xml/SepaVariant.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace Paymorph;

namespace {

// The newline after the declaration belongs to the expected bytes. Whole documents are compared
// with strings built on this constant, so one character more or less here fails the comparison for
// every variant.
const char* const kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Copies the bytes into a string of its own. Callers pass the temporary that toXml() returns, so a
// bare view would dangle once the full expression ends.
std::string text(const PaymorphString& value)
{
    return std::string(value.view());
}

// Lists bare names without the directory, and does not descend into subdirectories.
// directory_iterator gives no fixed order, so comparing the result with a literal vector is
// reliable only while at most one entry is expected, as in the tests below.
std::vector<std::string> filesIn(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// Builds the smallest direct debit that can be written: a missing group header or initiating party
// raises InvalidDocumentException, as the missing-child table shows. The variant is a plain int so
// that tests can also pass values such as -1 or 10, which are to be refused.
PaymorphObjectPtr<DirectDebitDocument> headerOnlyDirectDebit(int variant)
{
    const auto document = DirectDebitDocument::create();
    document->setVariant(variant);
    document->createGroupHeader()->createInitiatingParty();
    return document;
}

// Counterpart for credit transfers. Variant 0 is writable here, whereas the same number is refused
// for a direct debit.
PaymorphObjectPtr<CreditTransferDocument> headerOnlyCreditTransfer(int variant)
{
    const auto document = CreditTransferDocument::create();
    document->setVariant(variant);
    document->createGroupHeader()->createInitiatingParty();
    return document;
}

// One expected outcome: the namespace and the name of the element directly below Document for a
// variant number. The two are kept apart because the root cannot be derived from the namespace in
// every row.
struct RootCase {
    int variant;
    const char* xmlns;
    const char* root;
};

// Variant 0 has no row because a direct debit is refused there, so a row's index is its variant
// minus one: index 5 holds variant 6. The last test of the file relies on that index, so rows must
// not be inserted or reordered before it. Variants 1, 2 and 9 share namespace and root. In row 5
// the dollar sign is a literal part of the namespace, and the root says 008.001.01 although the
// namespace says 008.002.01.
const RootCase kDirectDebitRoots[] = {
    {1, "urn:iso:std:iso:20022:tech:xsd:pain.008.001.02", "CstmrDrctDbtInitn"},
    {2, "urn:iso:std:iso:20022:tech:xsd:pain.008.001.02", "CstmrDrctDbtInitn"},
    {3, "urn:iso:std:iso:20022:tech:xsd:pain.008.003.02", "CstmrDrctDbtInitn"},
    {4, "urn:iso:std:iso:20022:tech:xsd:pain.008.002.02", "CstmrDrctDbtInitn"},
    {5, "urn:swift:xsd:$pain.008.002.01", "pain.008.001.01"},
    {6, "urn:sepade:xsd:pain.008.001.01.grp", "pain.008.001.01"},
    {7, "urn:sepade:xsd:pain.008.001.01", "pain.008.001.01"},
    {8, "urn:iso:std:iso:20022:tech:xsd:pain.008.001.01", "pain.008.001.01"},
    {9, "urn:iso:std:iso:20022:tech:xsd:pain.008.001.02", "CstmrDrctDbtInitn"},
};

// Starts at variant 0, so here index and variant agree, unlike in the direct debit table. Variants
// 0, 1, 2 and 9 expect the same namespace and root. Row 5 again pairs a 002.02 namespace with a
// 001.02 root.
const RootCase kCreditTransferRoots[] = {
    {0, "urn:iso:std:iso:20022:tech:xsd:pain.001.001.03", "CstmrCdtTrfInitn"},
    {1, "urn:iso:std:iso:20022:tech:xsd:pain.001.001.03", "CstmrCdtTrfInitn"},
    {2, "urn:iso:std:iso:20022:tech:xsd:pain.001.001.03", "CstmrCdtTrfInitn"},
    {3, "urn:iso:std:iso:20022:tech:xsd:pain.001.003.03", "CstmrCdtTrfInitn"},
    {4, "urn:iso:std:iso:20022:tech:xsd:pain.001.002.03", "CstmrCdtTrfInitn"},
    {5, "urn:swift:xsd:$pain.001.002.02", "pain.001.001.02"},
    {6, "urn:sepade:xsd:pain.001.001.02.grp", "pain.001.001.02"},
    {7, "urn:sepade:xsd:pain.001.001.02", "pain.001.001.02"},
    {8, "urn:iso:std:iso:20022:tech:xsd:pain.001.001.02", "pain.001.001.02"},
    {9, "urn:iso:std:iso:20022:tech:xsd:pain.001.001.03", "CstmrCdtTrfInitn"},
};

// A document without payment blocks: the root holds only the group header,
// whose mandatory texts come out empty.
std::string headerOnly(const RootCase& row)
{
    // Empty elements are expected as an opening and a closing tag, not in the short self-closing
    // form. The root name goes in twice, so for variant 6 of a direct debit the text after the
    // namespace begins with <pain.008.001.01><GrpHdr> and ends with
    // </GrpHdr></pain.008.001.01></Document>.
    return std::string(kDeclaration) + "<Document xmlns=\"" + row.xmlns + "\"><" + row.root +
           "><GrpHdr><MsgId></MsgId><CreDtTm></CreDtTm><NbOfTxs></NbOfTxs><InitgPty></InitgPty>"
           "</GrpHdr></" +
           row.root + "></Document>";
}

// Compares whole documents rather than searching in them, so an additional attribute, element or
// line break fails as well as a wrong namespace.
TEST(DocumentWriters, EachVariantHasItsNamespaceAndRoot)
{
    for (const RootCase& row : kDirectDebitRoots) {
        SCOPED_TRACE(row.variant);
        EXPECT_EQ(text(headerOnlyDirectDebit(row.variant)->toXml()), headerOnly(row));
    }
    for (const RootCase& row : kCreditTransferRoots) {
        SCOPED_TRACE(row.variant);
        EXPECT_EQ(text(headerOnlyCreditTransfer(row.variant)->toXml()), headerOnly(row));
    }
}

TEST(DocumentWriters, ADirectDebitInZka006StartsWithoutWhitespace)
{
    // rfind with start position 0 can match only at the very beginning, so this is a prefix test
    // that does not scan the rest of the document.
    const std::string xml = text(ZsTest::fullDirectDebitDocument()->toXml());
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Document "
                        "xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.008.001.02\">"
                        "<CstmrDrctDbtInitn><GrpHdr><MsgId>MsgId</MsgId>",
                        0),
              0u)
        << xml.substr(0, 200);
    EXPECT_EQ(xml.find_first_of("\r\t "), xml.find(" version")) << "whitespace beyond attributes";
    // The declaration takes 38 characters: "?>" stands at index 36 and the line break must follow
    // at index 38.
    EXPECT_EQ(xml.find('\n'), xml.find("?>") + 2);
    // Searches on from one past the first line break. Finding nothing means that everything after
    // the declaration stands on a single line.
    EXPECT_EQ(xml.find('\n', xml.find('\n') + 1), std::string::npos);
}

TEST(DocumentWriters, ACreditTransferInZka007IsWrittenAsInZka006)
{
    // The same object is written twice with nothing but the variant changed, so a difference can
    // come only from the variant. The table test covers these two variants for a bare header; this
    // one covers payment blocks and transactions too.
    const auto document = ZsTest::fullCreditTransferDocument();
    document->setVariant(VARIANT_ZKA007);
    const std::string zka007 = text(document->toXml());
    document->setVariant(VARIANT_ZKA006);
    EXPECT_EQ(zka007, text(document->toXml()));
}

// The document comes from a function, so it is built when its row runs and not during static
// initialization. Returning the base type lets one table and one loop cover both document types.
struct RefusedDocument {
    const char* name;
    std::function<PaymorphObjectPtr<SepaDocument>()> create;
    const char* message;
};

// Two wordings are expected. Variant 0 is a known variant that a direct debit does not support, so
// the message names it; 10, 11 and -1 get the general wording. The factories run outside the
// exception check, so setVariant has to accept these numbers and the refusal has to come from
// writing.
const RefusedDocument kRefusedDocuments[] = {
    {"direct debit in ZKA007",
     [] { return PaymorphObjectPtr<SepaDocument>(headerOnlyDirectDebit(0)); },
     "Dokument DirectDebitDocument kann in der Variante SepaDocument::VARIANT_ZKA007 nicht erzeugt werden."},
    {"direct debit in UNKNOWN",
     [] { return PaymorphObjectPtr<SepaDocument>(headerOnlyDirectDebit(10)); },
     "Dokument DirectDebitDocument kann in der geforderten Dokument-Variante nicht erzeugt werden."},
    {"direct debit below 0",
     [] { return PaymorphObjectPtr<SepaDocument>(headerOnlyDirectDebit(-1)); },
     "Dokument DirectDebitDocument kann in der geforderten Dokument-Variante nicht erzeugt werden."},
    {"credit transfer in UNKNOWN",
     [] { return PaymorphObjectPtr<SepaDocument>(headerOnlyCreditTransfer(10)); },
     "Dokument CreditTransferDocument kann in der geforderten Dokument-Variante nicht erzeugt werden."},
    {"credit transfer above 10",
     [] { return PaymorphObjectPtr<SepaDocument>(headerOnlyCreditTransfer(11)); },
     "Dokument CreditTransferDocument kann in der geforderten Dokument-Variante nicht erzeugt werden."},
};

// A refused document leaves an existing file as it was (and no temporary
// file beside it), where a truncated file would be left otherwise.
TEST(DocumentWriters, RefusedVariantsRaiseTheDocumentMessageAndLeaveTheFile)
{
    for (const RefusedDocument& row : kRefusedDocuments) {
        SCOPED_TRACE(row.name);
        const auto document = row.create();
        EXPECT_EQ(ZsTest::paymorphMessageOf<ParameterException>([&] { document->toXml(); }),
                  row.message);
        // A fresh directory for each row, so the listing at the end of the loop cannot contain
        // files of an earlier row.
        const ZsTest::TempDir dir;
        const std::filesystem::path target = dir.path() / "payments.xml";
        // The stream is a temporary that is flushed and closed at the end of this statement. With
        // a named stream the text could still sit in its buffer when writeFile runs.
        std::ofstream(target) << "previous payments";
        EXPECT_EQ(ZsTest::paymorphMessageOf<ParameterException>(
                      [&] { document->writeFile(PaymorphString(target.c_str())); }),
                  row.message);
        EXPECT_EQ(ZsTest::readTestFile(target), "previous payments");
        EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"payments.xml"});
    }
}

// Same layout as the refusals, but these documents have a valid variant and lack a child, which is
// reported with another exception type.
struct MissingChildCase {
    const char* name;
    std::function<PaymorphObjectPtr<SepaDocument>()> create;
    const char* message;
};

// The writer stops at the first mandatory child it misses, so each row must supply those it
// reaches earlier. The expected messages therefore also pin the order in which children are
// visited.
const MissingChildCase kMissingChildren[] = {
    {"group header", [] { return PaymorphObjectPtr<SepaDocument>(DirectDebitDocument::create()); },
     "Paymorph::DirectDebitDocument::getGroupHeader(): Invalid element pointer."},
    {"initiating party",
     [] {
         const auto document = CreditTransferDocument::create();
         document->createGroupHeader();
         return PaymorphObjectPtr<SepaDocument>(document);
     },
     "Paymorph::GroupHeaderSepa::getInitiatingParty(): Invalid element pointer."},
    {"creditor of a collection",
     [] {
         // The new block is completely empty, with account and agent missing as well, yet the
         // creditor is reported because it is reached first.
         const auto document = headerOnlyDirectDebit(1);
         document->addPaymentInformation();
         return PaymorphObjectPtr<SepaDocument>(document);
     },
     "Paymorph::DirectDebitPaymentInformation::getCreditor(): Invalid element pointer."},
    {"debtor agent of a transfer block",
     [] {
         const auto document = headerOnlyCreditTransfer(1);
         const auto block = document->addPaymentInformation();
         // Debtor and debtor account come before the agent in the output. Without these two calls
         // the message would name another getter.
         block->createDebtor();
         block->createDebtorAccount();
         return PaymorphObjectPtr<SepaDocument>(document);
     },
     "Paymorph::CreditTransferPaymentInformation::getDebtorAgent(): Invalid element pointer."},
    {"payment identification of a transfer",
     [] {
         const auto document = ZsTest::fullCreditTransferDocument();
         // Appends an empty transaction to an otherwise complete document, so the failure arises
         // only after the first transaction has been written.
         document->getPaymentInformation(0)->addTransactionInformation();
         return PaymorphObjectPtr<SepaDocument>(document);
     },
     "Paymorph::CreditTransferTransactionInformation::getPaymentIdentification(): Invalid element pointer."},
    {"debtor of a collection",
     [] {
         const auto document = ZsTest::fullDirectDebitDocument();
         const auto transaction = document->getPaymentInformation(0)->addTransactionInformation();
         // Identification, mandate and debtor agent precede the debtor in a collection, so they
         // have to exist for the debtor to become the first missing child.
         transaction->createPaymentIdentification();
         transaction->createDirectDebitTransaction()->createMandateRelatedInformation();
         transaction->createDebtorAgent();
         return PaymorphObjectPtr<SepaDocument>(document);
     },
     "Paymorph::DirectDebitTransactionInformation::getDebtor(): Invalid element pointer."},
};

TEST(DocumentWriters, AMissingMandatoryChildNamesItsGetter)
{
    for (const MissingChildCase& row : kMissingChildren) {
        SCOPED_TRACE(row.name);
        const auto document = row.create();
        EXPECT_EQ(ZsTest::paymorphMessageOf<InvalidDocumentException>([&] { document->toXml(); }),
                  row.message);
    }
}

TEST(DocumentWriters, PaymentBlocksCarryTheirMethodAfterTheIdentification)
{
    // The collection gets no identification and the transfer does, which covers both forms: an
    // unset PmtInfId is left out altogether, while unset mandatory values such as ReqdColltnDt and
    // IBAN appear as empty elements.
    const auto debit = headerOnlyDirectDebit(1);
    const auto collection = debit->addPaymentInformation();
    collection->createCreditor();
    collection->createCreditorAccount();
    collection->createCreditorAgent();
    const auto transfer = headerOnlyCreditTransfer(1);
    const auto block = transfer->addPaymentInformation();
    // The ampersand also shows that the identification is escaped: P&1 is expected as P&amp;1.
    block->setPaymentInformationIdentification("P&1");
    block->createDebtor();
    block->createDebtorAccount();
    block->createDebtorAgent();
    // The fragment runs unbroken from the end of the group header to the end of the root, so it
    // also proves that no optional element is written for an unset member.
    EXPECT_NE(text(debit->toXml())
                  .find("</GrpHdr><PmtInf><PmtMtd>DD</PmtMtd><ReqdColltnDt></ReqdColltnDt><Cdtr>"
                        "</Cdtr><CdtrAcct><Id><IBAN></IBAN></Id></CdtrAcct><CdtrAgt><FinInstnId>"
                        "</FinInstnId></CdtrAgt></PmtInf></CstmrDrctDbtInitn>"),
              std::string::npos);
    EXPECT_NE(text(transfer->toXml())
                  .find("</GrpHdr><PmtInf><PmtInfId>P&amp;1</PmtInfId><PmtMtd>TRF</PmtMtd>"
                        "<ReqdExctnDt></ReqdExctnDt><Dbtr></Dbtr><DbtrAcct><Id><IBAN></IBAN></Id>"
                        "</DbtrAcct><DbtrAgt><FinInstnId></FinInstnId></DbtrAgt></PmtInf>"),
              std::string::npos);
}

// Every member of the full documents in the order of the schemas' upper
// levels; components are checked on their own elsewhere.
TEST(DocumentWriters, TransactionsAndRemittanceFollowTheSchemaOrder)
{
    const std::string debit = text(ZsTest::fullDirectDebitDocument()->toXml());
    // Most pieces join the closing tag of one element to the opening tag of the next, so nothing
    // may stand between the two. What lies between one piece and the next is not compared: after
    // "</Cdtr><CdtrAcct>" the account's content may be anything up to "</CdtrAcct><CdtrAgt>".
    const std::vector<std::string> debitOrder = {
        "<PmtInfId>PmtInfId</PmtInfId><PmtMtd>DD</PmtMtd><BtchBookg>true</BtchBookg>"
        "<NbOfTxs>1</NbOfTxs><CtrlSum>1.00</CtrlSum><PmtTpInf>",
        "</PmtTpInf><ReqdColltnDt>2024-01-02</ReqdColltnDt><Cdtr><Nm>Cdtr/Nm</Nm>",
        "</Cdtr><CdtrAcct>",
        "</CdtrAcct><CdtrAgt>",
        "</CdtrAgt><UltmtCdtr>",
        "</UltmtCdtr><ChrgBr>SLEV</ChrgBr><CdtrSchmeId>",
        "</CdtrSchmeId><DrctDbtTxInf><PmtId>",
        "</PmtId><PmtTpInf>",
        "</PmtTpInf><InstdAmt Ccy=\"EUR\">1.00</InstdAmt><ChrgBr>SLEV</ChrgBr>"
        "<DrctDbtTx><MndtRltdInf>",
        "</DrctDbtTx><UltmtCdtr>",
        "</UltmtCdtr><DbtrAgt>",
        "</DbtrAgt><Dbtr>",
        "</Dbtr><DbtrAcct><Id><IBAN>DE21500500009876543210</IBAN></Id></DbtrAcct><UltmtDbtr>",
        "</UltmtDbtr><Purp><Cd>GDDS</Cd></Purp><RmtInf><Ustrd>Ustrd</Ustrd><Strd><RfrdDocInf>",
        "</RfrdDocInf><RfrdDocRltdDt>2024-01-01</RfrdDocRltdDt><RfrdDocAmt></RfrdDocAmt>"
        "<RfrdDocAmt></RfrdDocAmt><CdtrRefInf>",
        "</CdtrRefInf><Invcr>",
        "</Invcr><Invcee>",
        "</Invcee><AddtlRmtInf>Strd/AddtlRmtInf</AddtlRmtInf></Strd></RmtInf></DrctDbtTxInf>"
        "</PmtInf></CstmrDrctDbtInitn></Document>"};
    size_t at = 0;
    // Each search starts where the previous match ended, so a piece that occurs only earlier in
    // the document counts as missing. The assertion has to stop the test there, since adding a
    // length to npos would wrap round and give a meaningless start position.
    for (const std::string& piece : debitOrder) {
        const size_t found = debit.find(piece, at);
        ASSERT_NE(found, std::string::npos) << piece;
        at = found + piece.size();
    }
    // The last piece must end exactly at the end of the document, so nothing may follow the
    // closing Document tag.
    EXPECT_EQ(at, debit.size());

    const std::string transfer = text(ZsTest::fullCreditTransferDocument()->toXml());
    // The parties are mirrored against the direct debit: the debtor side belongs to the block and
    // the creditor side to the transaction. The first two pieces are separate, which leaves room
    // for further elements between PmtMtd and ReqdExctnDt.
    const std::vector<std::string> transferOrder = {
        "<PmtInfId>PmtInfId</PmtInfId><PmtMtd>TRF</PmtMtd>",
        "<ReqdExctnDt>2024-01-02</ReqdExctnDt>"
        "<Dbtr>",
        "</Dbtr><DbtrAcct>",
        "</DbtrAcct><DbtrAgt>",
        "</DbtrAgt><UltmtDbtr>",
        "</UltmtDbtr><ChrgBr>SLEV</ChrgBr><CdtTrfTxInf><PmtId>",
        "</PmtId><PmtTpInf>",
        "</PmtTpInf><Amt><InstdAmt Ccy=\"EUR\">1.00</InstdAmt></Amt><ChrgBr>SLEV</ChrgBr>"
        "<UltmtDbtr>",
        "</UltmtDbtr><CdtrAgt><FinInstnId><BIC>SPUEDE2UXXX</BIC></FinInstnId></CdtrAgt><Cdtr>",
        "</Cdtr><CdtrAcct><Id><IBAN>DE21500500009876543210</IBAN></Id></CdtrAcct><UltmtCdtr>",
        "</UltmtCdtr><Purp><Cd>GDDS</Cd></Purp><RmtInf><Ustrd>Ustrd</Ustrd><Strd>",
        "</Strd></RmtInf></CdtTrfTxInf></PmtInf></CstmrCdtTrfInitn></Document>"};
    // The position still refers to the end of the direct debit text and must go back to the start
    // for the new string.
    at = 0;
    for (const std::string& piece : transferOrder) {
        const size_t found = transfer.find(piece, at);
        ASSERT_NE(found, std::string::npos) << piece;
        at = found + piece.size();
    }
    EXPECT_EQ(at, transfer.size());
}

TEST(DocumentWriters, TextsAreEscapedAndTranscoded)
{
    const auto document = headerOnlyCreditTransfer(1);
    // The input is Latin-1, where byte C4 is Ä; in the UTF-8 output it becomes the two bytes C3
    // 84. The escape ends before the r because that is not a hexadecimal digit.
    document->getGroupHeader()->setMessageIdentification("A&B \xC4rger");
    const std::string xml = text(document->toXml());
    EXPECT_NE(xml.find("<MsgId>A&amp;B \xC3\x84rger</MsgId>"), std::string::npos);
}

// Large enough for several flushes; the file gets exactly the string's
// bytes, also under a Latin-1 name.
TEST(DocumentWriters, WriteFileWritesTheBytesOfToXml)
{
    const auto document = ZsTest::fullDirectDebitDocument();
    const auto block = document->getPaymentInformation(0);
    // The names alone add 80 times 2000, or 160,000 bytes. The numbered identifications make the
    // transactions distinct, so swapped or repeated parts would show in the comparison, and each
    // carries a Latin-1 ü to be transcoded.
    for (int i = 0; i < 80; ++i) {
        const auto transaction = block->addTransactionInformation();
        transaction->createPaymentIdentification()->setEndToEndIdentification(
            PaymorphString::create("E2E-" + std::to_string(i) + " \xFC"));
        transaction->createDirectDebitTransaction()->createMandateRelatedInformation();
        transaction->createDebtorAgent()->setBIC("SPUEDE2UXXX");
        transaction->createDebtor()->setName(PaymorphString::create(std::string(2000, 'n')));
    }
    const std::string xml = text(document->toXml());
    // Guards the purpose of the test: if the threshold were raised or the document shrank, the
    // comparison below could pass without the file ever being written in several parts.
    ASSERT_GT(xml.size(), 2u * XmlWriter::FLUSH_THRESHOLD);
    const ZsTest::TempDir dir;
    // The name is handed over with the single Latin-1 byte FC, and the file is looked up under the
    // UTF-8 bytes C3 BC. So the path is transcoded in the same way as the texts.
    document->writeFile(PaymorphString::create((dir.path() / "M\xFCller.xml").string()));
    EXPECT_EQ(ZsTest::readTestFile(dir.path() / "M\xC3\xBCller.xml"), xml);
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"M\xC3\xBCller.xml"});
}

// A failure half-way through a large document (after flushes) leaves the
// file that was there before.
TEST(DocumentWriters, AFailureAfterFlushesLeavesThePreviousFile)
{
    const auto document = ZsTest::fullCreditTransferDocument();
    const auto block = document->getPaymentInformation(0);
    // These 100 transactions can be written, and their names put 200,000 bytes ahead of the
    // failure.
    for (int i = 0; i < 100; ++i) {
        const auto transaction = block->addTransactionInformation();
        transaction->createPaymentIdentification();
        transaction->createCreditor()->setName(PaymorphString::create(std::string(2000, 'n')));
    }
    // The last transaction has no payment identification, so the exception comes only when all the
    // others have been processed.
    block->addTransactionInformation();
    const ZsTest::TempDir dir;
    const std::filesystem::path target = dir.path() / "payments.xml";
    std::ofstream(target) << "previous payments";
    EXPECT_EQ(
        ZsTest::paymorphMessageOf<InvalidDocumentException>(
            [&] { document->writeFile(PaymorphString(target.c_str())); }),
        "Paymorph::CreditTransferTransactionInformation::getPaymentIdentification(): Invalid element pointer.");
    EXPECT_EQ(ZsTest::readTestFile(target), "previous payments");
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"payments.xml"});
}

// A control character would make a file that no XML parser reads: the
// document is refused and an existing file stays as it was.
TEST(DocumentWriters, AControlCharacterInATextRefusesTheDocument)
{
    const auto document = ZsTest::fullCreditTransferDocument();
    // The literal is split because a hexadecimal escape takes in all the hex digits that follow:
    // written in one piece, the 1 would become part of the escape. The character is 0B, a vertical
    // tab, which XML 1.0 does not allow even as a character reference.
    document->getPaymentInformation(0)
        ->getTransactionInformation(0)
        ->getRemittanceInformation()
        ->setUnstructured("Rechnung\x0B"
                          "1");
    EXPECT_EQ(ZsTest::paymorphMessageOf<ParameterException>([&] { document->toXml(); }),
              "Text mit Steuerzeichen kann nicht als XML geschrieben werden.");
    const ZsTest::TempDir dir;
    const std::filesystem::path target = dir.path() / "payments.xml";
    std::ofstream(target) << "previous payments";
    // The refusal arises inside a transaction, after the group header and the block's own
    // elements, unlike a refused variant. The old file must survive in this case too.
    EXPECT_THROW(document->writeFile(PaymorphString(target.c_str())), ParameterException);
    EXPECT_EQ(ZsTest::readTestFile(target), "previous payments");
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"payments.xml"});
}

TEST(DocumentWriters, ADocumentCanBeWrittenAgainInAnotherVariant)
{
    const auto document = headerOnlyDirectDebit(1);
    const std::string first = text(document->toXml());
    // A second call must give the same bytes, so writing may neither change the model nor leave
    // state behind in it.
    EXPECT_EQ(first, text(document->toXml()));
    document->setVariant(VARIANT_DSGV);
    // Index 5 is the row for variant 6, since the direct debit table starts at variant 1. The
    // whole text is compared, so nothing of the first variant's namespace or root may remain.
    EXPECT_EQ(text(document->toXml()), headerOnly(kDirectDebitRoots[5]));
}

} // namespace
