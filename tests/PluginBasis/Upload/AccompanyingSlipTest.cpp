/*
 * Checks the slips that accompany a payment or binary file, from the formatting of single dates
 * and amounts up to whole printed pages. The print tests hand a printer from PrintCapture to the
 * print functions and then examine the recorded entries: texts with rectangle, alignment and
 * spacing, divided by page markers. rowsOf and headingsOf turn that flat list back into the rows
 * and headings of one page. The print dialog has to be answered before printing, since an
 * unanswered one counts as cancelled. The last test prints to a PostScript file instead and reads
 * its text back.
 */
#include "Upload/AccompanyingSlip.h"

#include "Common/Exceptions/UserBreakException.h"
#include "Upload/BinaryFileSlip.h"
#include "support/ExceptionMessage.h"
#include "support/PrintCapture.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using ZsTest::PrintCapture;

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

// The label and value pairs of a page: the texts whose rectangle ends,
// respectively begins, at the split; in the order printed.
Rows rowsOf(const PrintCapture::Document& document, int page, int32_t split)
{
    // Label and value are separate entries, so they are collected apart and paired by index
    // afterwards. An empty label or value is still an entry and keeps the two lists in step.
    std::vector<std::string> labels, values;
    int current = 0;
    for (const Printing::Entry& entry : document.entries) {
        if (entry.kind == Printing::KindPage) {
            // The marker comes before the texts of its page, so pages count from 1.
            ++current;
        } else if (current == page && entry.right == split) {
            labels.push_back(entry.text);
        } else if (current == page && entry.left == split) {
            values.push_back(entry.text);
        }
    }
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void. The loop therefore
    // stops at the shorter list.
    EXPECT_EQ(labels.size(), values.size());
    Rows rows;
    for (size_t i = 0; i < std::min(labels.size(), values.size()); ++i) {
        rows.emplace_back(labels[i], values[i]);
    }
    return rows;
}

// The centred headings of a page.
std::vector<std::string> headingsOf(const PrintCapture::Document& document, int page)
{
    std::vector<std::string> headings;
    int current = 0;
    for (const Printing::Entry& entry : document.entries) {
        // The comparison adds 1 at a page marker and 0 elsewhere, so here too the first page is
        // number 1.
        current += entry.kind == Printing::KindPage;
        if (current == page && entry.kind == Printing::KindText &&
            entry.align == Printing::AlignCenter) {
            headings.push_back(entry.text);
        }
    }
    return headings;
}

// Six digits are day, month and a year of the 2000s, so 010199 becomes 2099 and not 1999. Eight
// digits carry the full year. The seven digits and the empty text come back unchanged.
TEST(SlipFormat, Dates)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"311212", "31.12.2012"}, {"31122012", "31.12.2012"}, {"3112201", "3112201"}, {"", ""},
        {"010199", "01.01.2099"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatSlipDate(c.in), c.out) << c.in;
    }
}

// The input is in cents without a separator. The last two digits go behind the comma, short values
// are filled up with zeros (5 gives 0,05), and dots divide the rest in groups of three from the
// right: 1234567 gives 12.345,67.
TEST(SlipFormat, Amounts)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"0", "0,00"},
        {"5", "0,05"},
        {"100", "1,00"},
        {"99999", "999,99"},
        {"123456", "1.234,56"},
        {"1234567", "12.345,67"},
        {"100000000", "1.000.000,00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatSlipAmount(c.in), c.out) << c.in;
    }
}

TEST(BinaryFileSlipTest, PrintableBytesAndTheTextShare)
{
    // Both limits are tested from each side: the printable range runs from the exclamation mark to
    // the closing brace, so the blank and the tilde fall outside it.
    EXPECT_FALSE(BinaryFileSlip::isPrintable(' '));
    EXPECT_TRUE(BinaryFileSlip::isPrintable('!'));
    EXPECT_TRUE(BinaryFileSlip::isPrintable('}'));
    EXPECT_FALSE(BinaryFileSlip::isPrintable('~'));
    EXPECT_FALSE(BinaryFileSlip::isPrintable(0xE4));

    // 100 bytes, of which 75 (text) or 74 (hex) are printable.
    ByteArray file(100, '\n');
    for (uint32_t i = 0; i < 75; ++i) {
        file.at(i) = 'a';
    }
    // The limit is three quarters and includes the limit itself: 75 of 100 bytes are enough.
    EXPECT_TRUE(BinaryFileSlip::isText(file));
    // Replaces the last of the 75 letters, which leaves 74 and so misses the limit by one byte.
    file.at(74) = 0x00;
    EXPECT_FALSE(BinaryFileSlip::isText(file));
    // An empty file has no share to measure and counts as not being text.
    EXPECT_FALSE(BinaryFileSlip::isText(ByteArray()));

    // Line feeds, tabs and bytes above 127 are shown as blanks.
    const ByteArray mixed(std::string("Ab\n\tc\xE4"
                                      "d~"));
    // Eight bytes give eight characters, since each replaced byte becomes one blank; the tilde at
    // the end is replaced too. The literal is split after \xE4 because the d would otherwise be
    // read as another hex digit.
    EXPECT_EQ(BinaryFileSlip::getFileStartText(mixed), "Ab  c d ");
    EXPECT_EQ(BinaryFileSlip::getFileEndText(mixed), "Ab  c d ");
}

TEST(BinaryFileSlipTest, StartAndEndAreAtMost256Bytes)
{
    ByteArray file(1000, 0);
    for (uint32_t i = 0; i < file.size(); ++i) {
        // Multiplying by 7 gives 256 different values before the pattern repeats, so an excerpt
        // that is off by one byte would not compare equal.
        file.at(i) = static_cast<unsigned char>(i * 7);
    }
    EXPECT_EQ(BinaryFileSlip::getFileStart(file), file.subArray(0, 256));
    // The last 256 of 1000 bytes begin at 1000 - 256 = 744.
    EXPECT_EQ(BinaryFileSlip::getFileEnd(file), file.subArray(744, 256));
    const ByteArray small(std::string("abc"));
    // A file shorter than the excerpt is returned whole, both as start and as end.
    EXPECT_EQ(BinaryFileSlip::getFileStart(small), small);
    EXPECT_EQ(BinaryFileSlip::getFileEnd(small), small);
}

// Answers the print dialog before each test, so that capture records what is printed. A test that
// needs another answer makes its own PrintCapture.
class SlipPrint : public ::testing::Test {
protected:
    SlipPrint() { capture.answerRecording(); }

    // The values are filled up as in the file, with leading zeros and trailing blanks, so that the
    // tests can see which of them the slip removes.
    static DtausSummary dtaus(PaymentKind kind)
    {
        DtausSummary summary;
        summary.setKind(kind);
        summary.setSenderBankCode("12030000");
        summary.setAccountNumber("0001234567");
        summary.setPrincipal("M\xC3\x9CLLER GMBH  ");
        summary.setCreationDate("311212");
        // Eight digits here and six in the creation date, so both date forms go through a printed
        // page.
        summary.setExecutionDate("15012013");
        summary.setRecordCount("0000002");
        summary.setAmountSum("0001234567");
        summary.setAccountNumberSum("00000000002469134");
        summary.setBankCodeSum("00000000024060000");
        return summary;
    }

    PrintCapture capture;
};

TEST_F(SlipPrint, DtausPrintsOnePagePerLogicalFile)
{
    ASSERT_TRUE(
        printDtausSlip({dtaus(PaymentKind::CreditTransfers), dtaus(PaymentKind::DirectDebits)},
                       "zahlungen.dta", "Dispatch note", capture.makePrinter()));
    const PrintCapture::Document& document = capture.lastDocument();
    EXPECT_EQ(document.title, "Dispatch note");
    ASSERT_EQ(document.pageCount(), 2);
    EXPECT_EQ(
        headingsOf(document, 1),
        (std::vector<std::string>{"Begleitzettel für Inlandszahlungsverkehr", "- Gutschriften -"}));
    EXPECT_EQ(headingsOf(document, 2),
              (std::vector<std::string>{"Begleitzettel für Inlandszahlungsverkehr",
                                        "- Lastschriften -"}));
    // The cast cuts 210.6 down to 210. rowsOf compares edges for equality, so the split has to be
    // cut in the same way as on the slip.
    const int32_t split = static_cast<int32_t>(0.45 * 468);
    // The account number keeps its leading zeros, while the record count and the sums lose theirs.
    // The trailing blanks of the principal are gone.
    const Rows expected{{"Name der DTAUS-Datei:", "zahlungen.dta"},
                        {"Bankleitzahl des Absenders:", "12030000"},
                        {"Kontonummer:", "0001234567"},
                        {"Auftraggeber:", "M\xC3\x9CLLER GMBH"},
                        {"Erstellungsdatum:", "31.12.2012"},
                        {"Anzahl der C-Sätze:", "2"},
                        {"Summe der Beträge (EUR):", "12.345,67"},
                        {"Summe der Kontonummern:", "2469134"},
                        {"Summe der Bankleitzahlen:", "24060000"},
                        {"Ausführungstermin:", "15.01.2013"}};
    EXPECT_EQ(rowsOf(document, 1, split), expected);
    Rows debits = expected;
    // The two logical files differ in their kind alone, and in the rows this changes nothing but
    // the label of the last date.
    debits.back().first = "Fälligkeitstermin:";
    EXPECT_EQ(rowsOf(document, 2, split), debits);

    // The second page lies below the first; its rows start under the
    // headings (15 × 1.5 and 15 × 3.0).
    const auto names = document.find("Name der DTAUS-Datei:");
    ASSERT_EQ(names.size(), 2u);
    // The headings take 22.5, rounded to 23, and 45, so the first row begins at 68.
    EXPECT_EQ(names[0].top, 23 + 45);
    // Positions run on through the document: the second page adds the page height of 742.
    EXPECT_EQ(names[1].top, 742 + 23 + 45);
    EXPECT_FLOAT_EQ(names[0].spacing, 3.0f);
    EXPECT_EQ(document.find("Bankleitzahl des Absenders:")[0].top, 68 + 33);
}

// The third principal line is left unset. The lines that are set move up without a gap, and one
// blank row closes the block before the creation date.
TEST_F(SlipPrint, DtazvShowsOnlyThePrincipalLinesThatAreSet)
{
    DtazvSummary summary;
    summary.setSenderBankCode("12030000");
    // Unlike the account number of the DTAUS slip, the customer number is printed without its
    // leading zeros.
    summary.setCustomerNumber("0000004711");
    summary.setPrincipalLine1("Anna M\xC3\xBCller");
    summary.setPrincipalLine2("Hauptstr. 1");
    summary.setPrincipalLine4("10115 Berlin");
    summary.setCreationDate("311212");
    summary.setRecordCount("3");
    summary.setAmountSum("000000100");
    ASSERT_TRUE(printDtazvSlip(summary, "ausland.dta", "Dispatch note", capture.makePrinter()));
    const PrintCapture::Document& document = capture.lastDocument();
    EXPECT_EQ(headingsOf(document, 1),
              (std::vector<std::string>{"Begleitzettel für Auslandszahlungsverkehr",
                                        "- Gutschriften -"}));
    // The split is half of the width of 468. The further principal lines have an empty label,
    // which rowsOf still pairs with their value.
    EXPECT_EQ(rowsOf(document, 1, 234), (Rows{{"Name der DTAZV-Datei:", "ausland.dta"},
                                              {"Bankleitzahl des Absenders:", "12030000"},
                                              {"Kundenummer:", "4711"},
                                              {"Auftraggeber:", "Anna M\xC3\xBCller"},
                                              {"", "Hauptstr. 1"},
                                              {"", "10115 Berlin"},
                                              {"", ""},
                                              {"Erstellungsdatum:", "31.12.2012"},
                                              {"Anzahl der Datensätze T:", "3"},
                                              {"Summe der Beträge:", "1,00"}}));
    // The further lines of the principal stand closer together than the row with the file name on
    // the DTAUS slip, which has a spacing of 3.0.
    EXPECT_FLOAT_EQ(document.find("Hauptstr. 1")[0].spacing, 1.2f);

    summary.setPrincipalLine2("");
    summary.setPrincipalLine4("");
    capture.answerRecording();
    ASSERT_TRUE(printDtazvSlip(summary, "ausland.dta", "Dispatch note", capture.makePrinter()));
    const Rows rows = rowsOf(capture.lastDocument(), 1, 234);
    ASSERT_GT(rows.size(), 4u);
    // With just the first principal line set, rows 0 to 3 are file name, bank code, customer
    // number and principal. Row 4 is the blank row that closes the block.
    EXPECT_EQ(rows[4], (std::pair<std::string, std::string>{"", ""}));
    EXPECT_EQ(rows[5].first, "Erstellungsdatum:");
}

TEST_F(SlipPrint, SepaPrintsOnePagePerPaymentInformation)
{
    SepaSummary summary;
    summary.setKind(PaymentKind::DirectDebits);
    summary.setFileId("MSG-1");
    summary.setBatchReference("PMT-\xC3\x84");
    summary.setCreationDate("05022013");
    summary.setCreationTime("09:30:00");
    summary.setPrincipal("Anna M\xC3\xBCller");
    summary.setTransactionCount(12);
    summary.setAccountNumber("DE02120300000000202051");
    summary.setBankCode("BYLADEM1001");
    summary.setExecutionDate("07022013");
    summary.setAmountSum("123456");
    // The copy differs in the kind alone, so a different label on the second page can come from
    // nothing else.
    SepaSummary credit = summary;
    credit.setKind(PaymentKind::CreditTransfers);
    ASSERT_TRUE(
        printSepaSlip({summary, credit}, "sepa.xml", "Dispatch note", capture.makePrinter()));
    const PrintCapture::Document& document = capture.lastDocument();
    ASSERT_EQ(document.pageCount(), 2);
    EXPECT_EQ(headingsOf(document, 1),
              (std::vector<std::string>{"Begleitzettel SEPA-Zahlungen", "- Lastschriften -"}));
    // 163.8 is cut down to 163.
    const int32_t split = static_cast<int32_t>(0.35 * 468);
    // Creation date and time share one row, with the date formatted and the time as it was set.
    const Rows expected{{"Dateiname:", "sepa.xml"},
                        {"Datei-ID:", "MSG-1"},
                        {"Erstellungsdatum:", "05.02.2013 09:30:00"},
                        {"Sammlerreferenz:", "PMT-\xC3\x84"},
                        {"Bankleitzahl des Absenders:", "BYLADEM1001"},
                        {"Kontonummer:", "DE02120300000000202051"},
                        {"Auftraggeber:", "Anna M\xC3\xBCller"},
                        {"Anzahl der Zahlungssätze:", "12"},
                        {"Summe der Beträge (EUR):", "1.234,56"},
                        {"Fälligkeitstermin:", "07.02.2013"}};
    EXPECT_EQ(rowsOf(document, 1, split), expected);
    // Comparing the last row is enough to show that the label follows the kind of each page's own
    // summary.
    EXPECT_EQ(rowsOf(document, 2, split).back(),
              (std::pair<std::string, std::string>{"Ausführungstermin:", "07.02.2013"}));
}

TEST_F(SlipPrint, ABinaryFileShowsItsFirstAndLast256BytesInHex)
{
    ByteArray file(1000, 0);
    for (uint32_t i = 0; i < file.size(); ++i) {
        // Every seventh byte is a printable x and the others lie below 32, so 143 of 1000 bytes
        // are printable. That is far below three quarters and leads to the hex form.
        file.at(i) = static_cast<unsigned char>(i % 7 == 0 ? 'x' : i & 0x1F);
    }
    ASSERT_TRUE(printBinaryFileSlip(file, "daten.bin", "Dispatch note", capture.makePrinter()));
    const PrintCapture::Document& document = capture.lastDocument();
    EXPECT_EQ(rowsOf(document, 1, static_cast<int32_t>(0.2 * 468)),
              (Rows{{"Name der Datei:", "daten.bin"}}));
    const std::vector<std::string> texts = document.texts();
    // The offsets are where the two excerpts begin: 0, and 1000 - 256 = 744.
    for (const auto& [label, offset] :
         {std::pair<std::string, uint32_t>{"Dateianfang (HEX-kodiert):", 0},
          std::pair<std::string, uint32_t>{"Dateiende (HEX-kodiert):", 744}}) {
        auto it = std::find(texts.begin(), texts.end(), label);
        ASSERT_NE(it, texts.end()) << label;
        std::string joined;
        int lines = 0;
        // Starts behind the label and ends at the empty text that closes the block.
        for (++it; it != texts.end() && !it->empty(); ++it, ++lines) {
            // A byte takes three characters, two hex digits and a blank, so 66 characters are 22
            // bytes. Eleven full lines hold 242 bytes, and the 14 that remain give a last line of
            // 42.
            EXPECT_EQ(it->size(), lines < 11 ? 66u : 42u) << label << " " << lines;
            joined += *it;
        }
        EXPECT_EQ(lines, 12) << label;
        std::string expected;
        for (uint32_t i = 0; i < 256; ++i) {
            expected += file.subArray(offset + i, 1).toHexString() + " ";
        }
        EXPECT_EQ(joined, expected) << label;
    }
    // Below the name the texts take the whole width.
    const auto start = document.find("Dateianfang (HEX-kodiert):");
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(start[0].left, 0);
    EXPECT_EQ(start[0].right, 468);
    EXPECT_EQ(start[0].top, 45 + 33);
}

TEST_F(SlipPrint, ATextFileIsShownInLinesOf60Characters)
{
    std::string content;
    // 98 of the 100 characters stay printable after the two replacements below, so the file is
    // shown as text.
    for (int i = 0; i < 100; ++i) {
        content += static_cast<char>('A' + i % 26);
    }
    content[10] = '\n';
    content[20] = '\t';
    ASSERT_TRUE(printBinaryFileSlip(ByteArray(content), "notiz.txt", "Dispatch note",
                                    capture.makePrinter()));
    // A line feed in the file is shown as a blank and does not begin a new line on the slip.
    std::string shown = content;
    shown[10] = ' ';
    shown[20] = ' ';
    const std::vector<std::string> texts = capture.lastDocument().texts();
    for (const char* label : {"Dateianfang:", "Dateiende:"}) {
        // With 100 bytes the file is shorter than an excerpt, so start and end show the same
        // content: one line of 60 characters, one of 40 and an empty text.
        auto it = std::find(texts.begin(), texts.end(), label);
        ASSERT_NE(it, texts.end()) << label;
        // Makes sure that it[1] to it[3] exist before they are read.
        ASSERT_GE(texts.end() - it, 4);
        EXPECT_EQ(it[1], shown.substr(0, 60)) << label;
        EXPECT_EQ(it[2], shown.substr(60)) << label;
        EXPECT_EQ(it[3], "") << label;
    }
}

TEST_F(SlipPrint, ACancelledPrintDialogReachesTheCaller)
{
    // The capture of the fixture is already answered, so this test needs one without an answer.
    PrintCapture unanswered;
    // The cancelled dialog arrives as an exception that passes through printSepaSlip, and not as a
    // return value of false.
    EXPECT_EQ(ZsTest::messageOf<SecurityApi::UserBreakException>([&] {
                  printSepaSlip({SepaSummary()}, "sepa.xml", "Dispatch note",
                                unanswered.makePrinter());
              }),
              "Operation aborted");
}

// Ghostscript reads the slip back: the German letters survive the trip.
TEST_F(SlipPrint, TheSlipReachesThePrintFile)
{
    ZsTest::TempDir dir;
    const auto file = dir.path() / "slip.ps";
    PrintCapture toFile;
    toFile.answerPostScriptFile(file);
    ASSERT_TRUE(printDtausSlip({dtaus(PaymentKind::DirectDebits)}, "zahlungen.dta", "Dispatch note",
                               toFile.makePrinter()));
    const auto pages = ZsTest::readPostScriptPages(file);
    // No value means that Ghostscript could not be used; the test is then skipped and does not
    // fail.
    if (!pages) {
        GTEST_SKIP() << "Ghostscript (gs, Debian package ghostscript) is not installed";
    }
    ASSERT_EQ(pages->size(), 1u);
    // The texts are searched for one by one, since the text read back need not keep the layout of
    // the slip. The principal was set as UTF-8 bytes and has to come back as the same letters.
    for (const char* expected :
         {"Begleitzettel für Inlandszahlungsverkehr", "Lastschriften",
          "Anzahl der C-Sätze:", "12.345,67", "Fälligkeitstermin:", "MÜLLER GMBH"}) {
        EXPECT_NE(pages->front().find(expected), std::string::npos) << expected << "\n"
                                                                    << pages->front();
    }
}

} // namespace
