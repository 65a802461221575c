/*
 * Checks what the payment summaries return for the values set on them, without a parser in
 * between. The DTAUS and DTAZV summaries receive raw record fields, so their getters trim blanks
 * around texts and drop leading zeros from numbers. The SEPA summary returns its values exactly as
 * they were set. The number rule is also tested by itself through
 * SummaryFields::withoutLeadingZeros.
 */
#include "Upload/DtausSummary.h"
#include "Upload/DtazvSummary.h"
#include "Upload/SepaSummary.h"
#include "Upload/SummaryFields.h"

#include <gtest/gtest.h>

using namespace ZeroradaRudazazUdozar;

TEST(PaymentSummary, LeadingZerosGoButNeverTheLastCharacter)
{
    // Stripping stops at the first character that is not a zero, or at the last one: "0000000"
    // keeps one zero, and "000 " keeps its blank. In " 0012" the blank comes first, so nothing is
    // removed.
    const struct {
        std::string field;
        std::string shown;
    } cases[] = {
        {"0000012", "12"}, {"0000000", "0"},   {"0", "0"},    {"", ""},
        {"00100", "100"},  {" 0012", " 0012"}, {"000 ", " "}, {"12 ", "12 "},
        {"0a", "a"},       {"00", "0"},        {"7", "7"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SummaryFields::withoutLeadingZeros(c.field), c.shown) << '"' << c.field << '"';
    }
}

TEST(PaymentSummary, DtausGettersTrimTextsAndShortenNumbers)
{
    DtausSummary summary;
    summary.setKind(PaymentKind::DirectDebits);
    summary.setSenderBankCode("37040044");
    // Blanks, tabs and line ends go at the edges, while the two blanks between the words stay.
    summary.setPrincipal("M\xC3\x9CLLER  GMBH      \t\r\n");
    summary.setCreationDate(" 210513");
    summary.setAccountNumber("0123456789");
    // A field of blanks means no date and is returned as an empty text.
    summary.setExecutionDate("        ");
    summary.setAccountNumberSum("00000000123456789");
    summary.setBankCodeSum("00000000000000000");
    summary.setAmountSum("0000000012345");
    summary.setRecordCount("0000012");

    EXPECT_EQ(summary.getKind(), PaymentKind::DirectDebits);
    EXPECT_EQ(summary.getSenderBankCode(), "37040044");
    EXPECT_EQ(summary.getPrincipal(), "M\xC3\x9CLLER  GMBH");
    EXPECT_EQ(summary.getCreationDate(), "210513");
    EXPECT_EQ(summary.getAccountNumber(), "0123456789"); // a text: its zeros stay
    EXPECT_EQ(summary.getExecutionDate(), "");
    EXPECT_EQ(summary.getAccountNumberSum(), "123456789");
    EXPECT_EQ(summary.getBankCodeSum(), "0");
    EXPECT_EQ(summary.getAmountSum(), "12345");
    EXPECT_EQ(summary.getRecordCount(), "12");
}

TEST(PaymentSummary, DtazvGettersTrimTextsAndShortenNumbers)
{
    DtazvSummary summary;
    summary.setSenderBankCode("37040044");
    // Unlike the DTAUS account number, the customer number loses its leading zeros.
    summary.setCustomerNumber("0001234567");
    summary.setPrincipalLine1("M\xC3\x9CLLER EXPORT GMBH                 ");
    summary.setPrincipalLine2("  HAUPTSTRASSE 1");
    summary.setPrincipalLine3("50667 K\xC3\x96LN");
    summary.setPrincipalLine4("                                   ");
    summary.setCreationDate("210513");
    summary.setExecutionDate("220513 ");
    summary.setRecordCount("000000000000003");
    // Seventeen digits, as when the 15-digit sum 000000000001234 of a Z record gets two zeros
    // appended.
    summary.setAmountSum("00000000000123400");

    EXPECT_EQ(summary.getSenderBankCode(), "37040044");
    EXPECT_EQ(summary.getCustomerNumber(), "1234567");
    EXPECT_EQ(summary.getPrincipalLine1(), "M\xC3\x9CLLER EXPORT GMBH");
    EXPECT_EQ(summary.getPrincipalLine2(), "HAUPTSTRASSE 1");
    EXPECT_EQ(summary.getPrincipalLine3(), "50667 K\xC3\x96LN");
    EXPECT_EQ(summary.getPrincipalLine4(), "");
    EXPECT_EQ(summary.getCreationDate(), "210513");
    EXPECT_EQ(summary.getExecutionDate(), "220513");
    EXPECT_EQ(summary.getRecordCount(), "3");
    EXPECT_EQ(summary.getAmountSum(), "123400");
}

TEST(PaymentSummary, SepaGettersReturnTheFieldsUnchanged)
{
    SepaSummary summary;
    // A fresh summary has an empty batch reference and a count of zero. The reference is not set
    // below, so it must still be empty at the end.
    EXPECT_EQ(summary.getBatchReference(), "");
    EXPECT_EQ(summary.getTransactionCount(), 0);

    // Values that the other summaries would trim or shorten, and a kind cast from 7, show that
    // nothing is checked or changed on the way through.
    summary.setKind(static_cast<PaymentKind>(7));
    summary.setFileId(" Message-ID-4711 ");
    summary.setCreationDate("01012013");
    summary.setCreationTime("09:30:47.000Z ");
    summary.setPrincipal("  M\xC3\xBCller ");
    summary.setTransactionCount(2);
    summary.setAccountNumber("DE87200500001234567890");
    summary.setBankCode("");
    summary.setExecutionDate("00000000");
    summary.setAmountSum("000");

    EXPECT_EQ(static_cast<int32_t>(summary.getKind()), 7);
    EXPECT_EQ(summary.getFileId(), " Message-ID-4711 ");
    EXPECT_EQ(summary.getBatchReference(), "");
    EXPECT_EQ(summary.getCreationDate(), "01012013");
    EXPECT_EQ(summary.getCreationTime(), "09:30:47.000Z ");
    EXPECT_EQ(summary.getPrincipal(), "  M\xC3\xBCller ");
    EXPECT_EQ(summary.getTransactionCount(), 2);
    EXPECT_EQ(summary.getAccountNumber(), "DE87200500001234567890");
    EXPECT_EQ(summary.getBankCode(), "");
    EXPECT_EQ(summary.getExecutionDate(), "00000000");
    EXPECT_EQ(summary.getAmountSum(), "000");
}
