/*
 * Reads real sample files of direct debits and compares the model with values read off their text.
 * A table drives the broad check, in which each file is read once without and once with
 * validation, since the variant found can depend on it. Two further tests look closer at single
 * files, one at the character encoding of the texts and one at the members of a complete sample.
 */
#include "../xml/PaymorphTestFiles.h"
#include "../xml/XmllintOracle.h"
#include "DirectDebitTestDocuments.h"
#include "model/DirectDebitDocument.h"

#include <gtest/gtest.h>

#include <string>

using namespace Paymorph;
using namespace PaymorphTest;

namespace {

// What a file says, read off its text.
struct FileCase {
    const char* file;
    // The variant expected when the schema is not consulted. It differs from withValidation in one
    // row, where the file breaks the schema of the first choice.
    SepaVariant withoutValidation;
    SepaVariant withValidation;
    const char* messageId;
    // The count as the group header states it, kept as text; transactions is the number of
    // transaction objects that the block must really hold.
    const char* numberOfTransactions;
    int32_t transactions;
    const char* firstEndToEnd;
    const char* firstAmount;
    const char* lastDebtor;
};

const FileCase kFiles[] = {
    {"directdebit/pain.008.001.02.xml", VARIANT_ZKA006, VARIANT_ZKA006, "MSG-2026-0001", "2", 2,
     "E2E-1", "100.00", "Max Mustermann"},
    {"directdebit/pain.008.003.02.xml", VARIANT_ZKA004, VARIANT_ZKA004, "MSG-2026-0001", "2", 2,
     "E2E-1", "100.00", "Max Mustermann"},
    {"directdebit/pain.008.002.02.xml", VARIANT_ZKA003, VARIANT_ZKA003, "MSG-2026-0001", "2", 2,
     "E2E-1", "100.00", "Max Mustermann"},
    {"directdebit/pain.008.002.01.xml", VARIANT_ZKA002, VARIANT_ZKA002, "MSG-2008-0001", "1", 1,
     "E2E-1", "100.00", "Erika Mustermann"},
    {"directdebit/pain.008.001.01.grp.xml", VARIANT_DSGV, VARIANT_DSGV, "MSG-2008-0001", "1", 1,
     "E2E-1", "100.00", "Erika Mustermann"},
    {"directdebit/pain.008.001.01.xml", VARIANT_ZKA, VARIANT_ZKA, "MSG-2008-0001", "1", 1, "E2E-1",
     "100.00", "Erika Mustermann"},
    {"directdebit/umlauts-pain.008.001.02.xml", VARIANT_ZKA006, VARIANT_ZKA006, "MSG-2026-0001",
     "2", 2, "E2E-1", "100.00", "Max Mustermann"},
    // Its group header lacks the control sum that ZKA006's schema demands.
    {"sepa_king-pain.008.001.02.xml", VARIANT_ZKA006, VARIANT_ZKA005, "Message-ID", "2", 2,
     "OriginatorID1234", "6543.14", "Other Debtor Name"},
    {"sepa_king-pain.008.002.02.xml", VARIANT_ZKA003, VARIANT_ZKA003, "Message-ID", "2", 2,
     "OriginatorID1234", "6543.14", "Other Debtor Name"},
    {"sepa_king-pain.008.003.02.xml", VARIANT_ZKA004, VARIANT_ZKA004, "Message-ID", "2", 2,
     "OriginatorID1234", "6543.14", "Other Debtor Name"},
};

TEST(DirectDebitFiles, ReadWithAndWithoutValidation)
{
    for (const FileCase& c : kFiles) {
        SCOPED_TRACE(c.file);
        const std::string xml = readFile(sampleFile(c.file));
        ASSERT_FALSE(xml.empty());
        // Checks the table itself: the variant expected with validation must agree with what the
        // xmllint helper finds for the same file, so a wrong entry is not blamed on the reader
        // alone.
        EXPECT_EQ(firstCandidateXmllintAccepts(sampleFile(c.file)),
                  std::optional<SepaVariant>(c.withValidation));
        for (const bool validation : {false, true}) {
            SCOPED_TRACE(validation ? "validating" : "not validating");
            const auto document =
                readDirectDebit(xml, {.variant = std::nullopt, .validation = validation});
            EXPECT_EQ(document->getVariant(), validation ? c.withValidation : c.withoutValidation);
            const auto header = document->getGroupHeader();
            EXPECT_EQ(text(header->getMessageIdentification()), c.messageId);
            EXPECT_EQ(text(header->getNumberOfTransactions()), c.numberOfTransactions);
            // Asserted because the next line indexes block 0. A failed ASSERT leaves the whole
            // test, so the remaining files of the table are then not read.
            ASSERT_EQ(document->getPaymentInformationCount(), 1);
            const auto block = document->getPaymentInformation(0);
            // Ten characters is the length of a plain date such as 2026-01-31, so a time or a zone
            // behind the date would fail here.
            EXPECT_EQ(text(block->getRequestedCollectionDate()).size(), 10u);
            ASSERT_EQ(block->getTransactionInformationCount(), c.transactions);
            const auto first = block->getTransactionInformation(0);
            EXPECT_EQ(text(first->getPaymentIdentification()->getEndToEndIdentification()),
                      c.firstEndToEnd);
            EXPECT_EQ(text(first->getInstructedAmount()), c.firstAmount);
            // Takes the last transaction, index 1 for a count of 2. With a count of 1 this is the
            // first transaction again.
            EXPECT_EQ(
                text(block->getTransactionInformation(c.transactions - 1)->getDebtor()->getName()),
                c.lastDebtor);
        }
    }
}

TEST(DirectDebitFiles, UmlautsArriveAsLatin1)
{
    const auto document =
        readDirectDebit(readFile(sampleFile("directdebit/umlauts-pain.008.001.02.xml")),
                        {.variant = std::nullopt, .validation = true});
    const auto transaction = document->getPaymentInformation(0)->getTransactionInformation(0);
    // The literal is split because a hex escape runs on as long as hex digits follow: "\xdfe"
    // would be read as one escape, swallowing the letter e. In Latin-1 each of these letters is a
    // single byte, such as FC for the u with umlaut, where UTF-8 needs two.
    EXPECT_EQ(text(transaction->getDebtor()->getName()), "J\xfcrgen Gr\xf6\xdf"
                                                         "e-Wei\xdf");
    EXPECT_EQ(text(transaction->getRemittanceInformation()->getUnstructured()),
              "Geb\xfchr f\xfcr M\xfcllabfuhr");
}

TEST(DirectDebitFiles, SepaKingSampleReadsToTheModel)
{
    const auto document = readDirectDebit(readFile(sampleFile("sepa_king-pain.008.001.02.xml")));
    const auto header = document->getGroupHeader();
    EXPECT_EQ(text(header->getCreationDateTime()), "2010-11-21T09:30:47.000Z");
    // The missing control sum is told apart by hasControlSum. The payment block below has a sum of
    // its own, which must not be mistaken for one of the header.
    EXPECT_FALSE(header->hasControlSum());
    EXPECT_EQ(text(header->getInitiatingParty()->getName()), "Initiator Name");
    const auto block = document->getPaymentInformation(0);
    EXPECT_EQ(text(block->getPaymentInformationIdentification()), "Payment-ID");
    EXPECT_EQ(text(block->getControlSum()), "6655.86");
    EXPECT_EQ(text(block->getPaymentTypeInformation()->getLocalInstrument()), "CORE");
    EXPECT_EQ(text(block->getPaymentTypeInformation()->getSequenceType()), "FRST");
    EXPECT_EQ(text(block->getCreditor()->getName()), "Creditor Name");
    EXPECT_EQ(text(block->getCreditorAccount()->getIBAN()), "DE87200500001234567890");
    EXPECT_EQ(text(block->getCreditorAgent()->getBIC()), "BANKDEFFXXX");
    EXPECT_EQ(text(block->getChargeBearer()), "SLEV");
    // At block level the creditor scheme identification is a plain text. The original one inside
    // the amendment details further down is an object with a name and an identification.
    EXPECT_EQ(text(block->getCreditorSchemeIdentification()), "DE00ZZZ00099999999");
    const auto first = block->getTransactionInformation(0);
    const auto mandate = first->getDirectDebitTransaction()->getMandateRelatedInformation();
    EXPECT_EQ(text(mandate->getMandateIdentification()), "Mandate-Id");
    EXPECT_EQ(text(mandate->getAmendmentIndicator()), "true");
    const auto original =
        mandate->getAmendmentInformationDetails()->getOriginalCreditorSchemeIdentification();
    EXPECT_EQ(text(original->getName()), "Original Creditor Name");
    EXPECT_EQ(text(original->getIdentification()), "AA00ZZZOriginalCreditorID");
    EXPECT_EQ(text(first->getDebtorAgent()->getBIC()), "SPUEDE2UXXX");
    // The debtor account is handed out directly as its text, unlike the creditor account above,
    // which is an object asked for its IBAN.
    EXPECT_EQ(text(first->getDebtorAccount()), "DE21500500009876543210");
    EXPECT_EQ(text(first->getUltimateDebtor()->getName()), "Ultimate Debtor Name");
    EXPECT_EQ(text(first->getRemittanceInformation()->getUnstructured()),
              "Unstructured Remittance Information");
}

} // namespace
