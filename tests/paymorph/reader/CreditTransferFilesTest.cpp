/*
 * Reads credit transfer sample files and compares the resulting model with values taken from the
 * files' texts. A table of files is run with and without validation, with xmllint as an
 * independent second opinion on the variant, and one sample is then checked field by field. Two
 * further tests cover refusals: a wrong currency, and messages without a body, where the exception
 * has to report each variant tried. In the table runs the caller gives no variant; it follows from
 * the file and from whether validation is on.
 */
#include "../xml/PaymorphTestFiles.h"
#include "../xml/XmllintOracle.h"
#include "CreditTransferTestDocuments.h"
#include "base/SepaParseException.h"
#include "model/CreditTransferDocument.h"
#include "xml/XmlParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace Paymorph;
using namespace PaymorphTest;

namespace {

// What a file says, read off its text.
struct FileCase {
    const char* file;
    // Without validation the first candidate that can be read wins; with validation its schema has
    // to accept the file too, so the two variants may differ.
    SepaVariant withoutValidation;
    SepaVariant withValidation;
    const char* messageId;
    const char* numberOfTransactions;
    const char* firstEndToEnd;
    // Amounts are compared as text, so 1000.50 must keep its trailing zero.
    const char* firstAmount;
    const char* lastCreditor;
};

// In one row the two variants differ. Its namespace has three candidates, ZKA007 first: without
// validation that one is taken, with validation ZKA007 and ZKA006 refuse the file and ZKA005
// remains.
const FileCase kFiles[] = {
    {"credittransfer/pain.001.001.03.xml", VARIANT_ZKA007, VARIANT_ZKA007, "MSG-2026-0042", "2",
     "E2E-1", "1000.50", "Max Mustermann"},
    {"credittransfer/pain.001.003.03.xml", VARIANT_ZKA004, VARIANT_ZKA004, "MSG-2026-0042", "2",
     "E2E-1", "1000.50", "Max Mustermann"},
    {"credittransfer/pain.001.002.03.xml", VARIANT_ZKA003, VARIANT_ZKA003, "MSG-2026-0042", "2",
     "E2E-1", "1000.50", "Max Mustermann"},
    {"credittransfer/pain.001.002.02.xml", VARIANT_ZKA002, VARIANT_ZKA002, "MSG-2008-0042", "2",
     "E2E-1", "1000.50", "Max Mustermann"},
    {"credittransfer/pain.001.001.02.grp.xml", VARIANT_DSGV, VARIANT_DSGV, "MSG-2008-0042", "2",
     "E2E-1", "1000.50", "Max Mustermann"},
    {"credittransfer/pain.001.001.02.xml", VARIANT_ZKA, VARIANT_ZKA, "MSG-2008-0042", "2", "E2E-1",
     "1000.50", "Max Mustermann"},
    // Its group header lacks the control sum that the schemas of ZKA007 and
    // ZKA006 demand.
    {"sepa_king-pain.001.001.03.xml", VARIANT_ZKA007, VARIANT_ZKA005, "Message-ID-4711", "2",
     "OriginatorID1234", "6543.14", "Other Creditor Name"},
    {"sepa_king-pain.001.002.03.xml", VARIANT_ZKA003, VARIANT_ZKA003, "Message-ID-4711", "2",
     "OriginatorID1234", "6543.14", "Other Creditor Name"},
    {"sepa_king-pain.001.003.03.xml", VARIANT_ZKA004, VARIANT_ZKA004, "Message-ID-4711", "2",
     "OriginatorID1234", "6543.14", "Other Creditor Name"},
};

TEST(CreditTransferFiles, ReadWithAndWithoutValidation)
{
    for (const FileCase& c : kFiles) {
        SCOPED_TRACE(c.file);
        const std::string xml = readFile(sampleFile(c.file));
        ASSERT_FALSE(xml.empty());
        // Checks the table's validating variant with an outside tool, independent of the parser.
        // The result does not depend on the validation setting, so it stands outside the inner
        // loop.
        EXPECT_EQ(firstCandidateXmllintAccepts(sampleFile(c.file)),
                  std::optional<SepaVariant>(c.withValidation));
        // The variant is nullopt in both passes, so the reader has to find it itself. Apart from
        // the variant, the values read must be the same with validation on and off.
        for (const bool validation : {false, true}) {
            SCOPED_TRACE(validation ? "validating" : "not validating");
            const auto document =
                readCreditTransfer(xml, {.variant = std::nullopt, .validation = validation});
            EXPECT_EQ(document->getVariant(), validation ? c.withValidation : c.withoutValidation);
            const auto header = document->getGroupHeader();
            EXPECT_EQ(text(header->getMessageIdentification()), c.messageId);
            EXPECT_EQ(text(header->getNumberOfTransactions()), c.numberOfTransactions);
            // Asserted and not just expected, because reading block 0 of an empty list would
            // throw.
            ASSERT_EQ(document->getPaymentInformationCount(), 1);
            const auto block = document->getPaymentInformation(0);
            // Only the length is checked, as the table holds no date: a date such as 2010-11-25
            // has 10 characters.
            EXPECT_EQ(text(block->getRequestedExecutionDate()).size(), 10u);
            ASSERT_EQ(block->getTransactionInformationCount(), 2);
            const auto first = block->getTransactionInformation(0);
            EXPECT_EQ(text(first->getPaymentIdentification()->getEndToEndIdentification()),
                      c.firstEndToEnd);
            EXPECT_EQ(text(first->getInstructedAmount()), c.firstAmount);
            EXPECT_EQ(text(block->getTransactionInformation(1)->getCreditor()->getName()),
                      c.lastCreditor);
        }
    }
}

TEST(CreditTransferFiles, SepaKingSampleReadsToTheModel)
{
    const auto document = readCreditTransfer(readFile(sampleFile("sepa_king-pain.001.001.03.xml")));
    const auto header = document->getGroupHeader();
    EXPECT_EQ(text(header->getCreationDateTime()), "2010-11-11T09:30:47.000Z");
    // This gap in the group header is what rules out ZKA007 and ZKA006 when validating; the
    // payment block below has a control sum of its own.
    EXPECT_FALSE(header->hasControlSum());
    EXPECT_EQ(text(header->getInitiatingParty()->getName()), "Initiator Name");
    const auto block = document->getPaymentInformation(0);
    EXPECT_EQ(text(block->getPaymentInformationIdentification()), "Payment-Information-ID-4711");
    EXPECT_EQ(text(block->getBatchBooking()), "true");
    EXPECT_EQ(text(block->getNumberOfTransactions()), "2");
    // Matches the two transactions of the block: 6543.14 + 112.72 = 6655.86.
    EXPECT_EQ(text(block->getControlSum()), "6655.86");
    EXPECT_EQ(text(block->getPaymentTypeInformation()->getServiceLevel()), "SEPA");
    EXPECT_FALSE(block->getPaymentTypeInformation()->hasLocalInstrument());
    EXPECT_EQ(text(block->getRequestedExecutionDate()), "2010-11-25");
    EXPECT_EQ(text(block->getDebtor()->getName()), "Debtor Name");
    EXPECT_EQ(text(block->getDebtorAccount()->getIBAN()), "DE87200500001234567890");
    EXPECT_EQ(text(block->getDebtorAgent()->getBIC()), "BANKDEFFXXX");
    EXPECT_EQ(text(block->getChargeBearer()), "SLEV");
    const auto first = block->getTransactionInformation(0);
    EXPECT_FALSE(first->getPaymentIdentification()->hasInstructionIdentification());
    // Creditor agent and account are plain texts on the transaction, while the debtor's are child
    // objects with getBIC and getIBAN.
    EXPECT_EQ(text(first->getCreditorAgent()), "SPUEDE2UXXX");
    EXPECT_EQ(text(first->getCreditor()->getName()), "Creditor Name");
    EXPECT_EQ(text(first->getCreditorAccount()), "DE21500500009876543210");
    EXPECT_EQ(text(first->getRemittanceInformation()->getUnstructured()),
              "Unstructured Remittance Information");
    const auto second = block->getTransactionInformation(1);
    EXPECT_EQ(text(second->getPaymentIdentification()->getEndToEndIdentification()),
              "OriginatorID1235");
    EXPECT_EQ(text(second->getInstructedAmount()), "112.72");
    EXPECT_EQ(text(second->getCreditorAccount()), "DE21500500001234567897");
}

TEST(CreditTransferFiles, SwissSampleFailsAtItsFrancs)
{
    const PaymorphObjectPtr<XmlParser> parser = XmlParser::create();
    parser->setInputData(bytes(readFile(sampleFile("sepa_king-pain.001.001.03.ch.02.xml"))));
    try {
        CreditTransferDocument::parse(parser);
        // Without this a parse that succeeds would let the test pass with nothing checked.
        ADD_FAILURE() << "read";
    } catch (const SepaParseException& e) {
        EXPECT_EQ(e.getVariant(), VARIANT_UNKNOWN);
        // The path counts repeated elements from 1, so PmtInf[1] is the block that the model's
        // getter calls index 0.
        EXPECT_EQ(
            text(e.getMessage()),
            "Attribute content 'CHF for Attribute Ccy' does not match expected Content 'EUR' - "
            "Path: /Document/CstmrCdtTrfInitn/PmtInf[1]/CdtTrfTxInf[1]/Amt/InstdAmt");
    }
}

// The namespace fixtures of hbci4java: messages without a body, which every
// candidate of their namespace refuses.
struct EmptyCase {
    const char* file;
    // A combined exception takes its variant from its first error, so this is the candidate tried
    // first.
    SepaVariant firstCandidate;
    // Number of variants the parser considers, and so the number of lines in the message. Files
    // without a known variant still count one and yield one refusal.
    int32_t candidates;
    int32_t documentType;
    const char* missing; // what the refusal names
};

TEST(CreditTransferFiles, EmptyMessagesAreRefusedByEveryCandidate)
{
    const EmptyCase cases[] = {
        {"hbci4java-test-pain-parse-00100102.xml", VARIANT_ZKA, 1, 0, "GrpHdr"},
        {"hbci4java-test-pain-parse-00100103.xml", VARIANT_ZKA007, 3, 0, "GrpHdr"},
        {"hbci4java-test-pain-parse-00100202.xml", VARIANT_ZKA002, 1, 0, "GrpHdr"},
        {"hbci4java-test-pain-parse-00100203.xml", VARIANT_ZKA003, 1, 0, "GrpHdr"},
        {"hbci4java-test-pain-parse-00100303.xml", VARIANT_ZKA004, 1, 0, "GrpHdr"},
        // A message root that no variant of ours has.
        {"hbci4java-test-pain-parse-00100109.xml", VARIANT_UNKNOWN, 1, 9, "pain.001.001.09"},
        {"hbci4java-test-pain-parse-invalid.xml", VARIANT_UNKNOWN, 1, 0, "GrpHdr"},
        {"hbci4java-test-pain-parse-none.xml", VARIANT_UNKNOWN, 1, 0, "GrpHdr"},
    };
    for (const EmptyCase& c : cases) {
        SCOPED_TRACE(c.file);
        const PaymorphObjectPtr<XmlParser> parser = XmlParser::create();
        parser->setInputData(bytes(readFile(sampleFile(c.file))));
        // With validation off the refusal has to come from reading the elements and not from a
        // schema check.
        parser->setValidation(false);
        // Asked before parse on the same parser, so looking at the document info must not use up
        // the input.
        const SepaDocumentInfo info = parser->getDocumentInfo();
        EXPECT_EQ(info.getDocumentType(), c.documentType);
        EXPECT_EQ(info.getCandidateVariants().getCount(), c.candidates);
        try {
            CreditTransferDocument::parse(parser);
            ADD_FAILURE() << "read";
        } catch (const SepaParseException& e) {
            EXPECT_EQ(e.getVariant(), c.firstCandidate);
            const std::string message = text(e.getMessage());
            EXPECT_NE(message.find(c.missing), std::string::npos) << message;
            // The lines are joined by newlines with none at the end, so 3 candidates give 2
            // newlines and 3 lines.
            const size_t lines = std::count(message.begin(), message.end(), '\n') + 1;
            EXPECT_EQ(lines, static_cast<size_t>(c.candidates)) << message;
        }
    }
}

} // namespace
