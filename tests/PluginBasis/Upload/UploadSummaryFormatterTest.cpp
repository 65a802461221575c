/*
 * Checks how upload summaries become text for the user, from the single date and amount forms up
 * to complete blocks of labelled rows. The helpers build filled summaries and a formatter for one
 * language; the tests split the formatted text into lines and compare rows by index, so the order
 * of the rows is part of what is pinned. Colons must stand in one column counted in characters,
 * which is why the UTF-8 counting and padding functions are tested here as well. Files of other
 * kinds are shown by their first and last bytes.
 */
#include "Upload/UploadSummaryFormatter.h"

#include "Upload/AccompanyingSlip.h"
#include "Upload/MsgColumnFormatter.h"
#include "Upload/SummaryFormats.h"
#include "Upload/Utf8Characters.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;

namespace {

// The resolver carries the language, so the same summary can be formatted with English or German
// labels by changing this argument alone.
UploadSummaryFormatter formatterIn(Language language)
{
    UploadSummaryFormatter formatter;
    formatter.resolver = MsgResolver::create(language, "", "", "", "");
    return formatter;
}

// A line feed at the very end adds no empty last line, so the line counts in the tests do not
// depend on it.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The character column of the first ':' of every line.
std::vector<size_t> colonColumns(const std::string& text)
{
    std::vector<size_t> columns;
    for (const std::string& line : linesOf(text)) {
        // The byte offset of the colon is turned into a character count, because a label with an
        // umlaut has more bytes than columns.
        columns.push_back(countUtf8Characters(line, line.find(':')));
    }
    return columns;
}

// Values are padded as in fixed-width records, with blanks behind the name and zeros before the
// numbers, so that the tests can see the padding being removed. The blank execution date has to
// end up as an empty value.
DtausSummary dtausSummary(PaymentKind kind)
{
    DtausSummary summary;
    summary.setKind(kind);
    summary.setSenderBankCode("37040044");
    summary.setPrincipal("MUSTER GMBH                ");
    summary.setCreationDate("010224");
    summary.setAccountNumber("0532013000");
    summary.setExecutionDate("        ");
    summary.setAccountNumberSum("00000000012345678");
    summary.setBankCodeSum("00000000037040044");
    summary.setAmountSum("0000001234567");
    summary.setRecordCount("0000003");
    return summary;
}

// Dates have eight digits here and the numbers carry no padding. Fields that are not set are
// needed too: they produce the rows with empty values that the SEPA test expects.
SepaSummary sepaSummary(PaymentKind kind)
{
    SepaSummary summary;
    summary.setKind(kind);
    summary.setFileId("MSG-1");
    summary.setCreationDate("01022024");
    summary.setCreationTime("10:11:12");
    summary.setPrincipal("Muster GmbH");
    summary.setTransactionCount(2);
    summary.setAccountNumber("DE02370400440532013000");
    summary.setExecutionDate("02022024");
    summary.setAmountSum("100000");
    return summary;
}

} // namespace

TEST(SummaryFormats, DatesAndAmountsInTheDottedAndTheEnglishForms)
{
    struct Case {
        std::string input;
        std::string german;
        std::string english;
    };
    // Six characters are read as day, month and two-digit year with 20 put in front of the year;
    // eight already hold the full year. Other lengths come back unchanged, as with 0102202. The
    // characters need not be digits: xxyyzz becomes xx.yy.20zz.
    const std::vector<Case> dates = {
        {"010224", "01.02.2024", "2024/02/01"},
        {"01022024", "01.02.2024", "2024/02/01"},
        {"", "", ""},
        {"0102202", "0102202", "0102202"},
        {"ab.cdef", "ab.cdef", "ab.cdef"},
        {"xxyyzz", "xx.yy.20zz", "20zz/yy/xx"},
    };
    // French shares the dotted German form, while Spanish and Italian share the English one.
    for (const Case& c : dates) {
        EXPECT_EQ(formatSummaryDate(Language::German, c.input), c.german) << c.input;
        EXPECT_EQ(formatSummaryDate(Language::French, c.input), c.german) << c.input;
        EXPECT_EQ(formatSummaryDate(Language::English, c.input), c.english) << c.input;
        EXPECT_EQ(formatSummaryDate(Language::Spanish, c.input), c.english) << c.input;
        EXPECT_EQ(formatSummaryDate(Language::Italian, c.input), c.english) << c.input;
    }
    // Input is in cents. The last two digits go behind the decimal mark and the rest is grouped in
    // threes, so 1234567 gives 12.345,67 in German. Short input is filled up with zeros: 5 gives
    // 0,05 and an empty text 0,00.
    const std::vector<Case> amounts = {
        {"1234567", "12.345,67", "12,345.67"},
        {"5", "0,05", "0.05"},
        {"", "0,00", "0.00"},
        {"0", "0,00", "0.00"},
        {"12", "0,12", "0.12"},
        {"100000", "1.000,00", "1,000.00"},
        {"99999", "999,99", "999.99"},
        {"123456789012", "1.234.567.890,12", "1,234,567,890.12"},
    };
    for (const Case& c : amounts) {
        EXPECT_EQ(formatSummaryAmount(Language::German, c.input), c.german) << c.input;
        EXPECT_EQ(formatSummaryAmount(Language::English, c.input), c.english) << c.input;
        EXPECT_EQ(formatSummaryAmount(Language::Italian, c.input), c.english) << c.input;
    }
}

TEST(SummaryFormats, TheSlipFormsAreTheGermanOnes)
{
    // The slip functions take no language, so their results are held against the German summary
    // form, including the empty date and the seven-digit one that stays as it is.
    for (const std::string date : {"010224", "01022024", "", "1234567"}) {
        EXPECT_EQ(formatSlipDate(date), formatSummaryDate(Language::German, date)) << date;
    }
    for (const std::string amount : {"1234567", "5", "", "100000"}) {
        EXPECT_EQ(formatSlipAmount(amount), formatSummaryAmount(Language::German, amount))
            << amount;
    }
}

TEST(Utf8Characters, CountsCharactersNotBytes)
{
    // Six bytes but five characters, since ä takes the two bytes at index 1 and 2.
    const std::string umlaut = "S\xC3\xA4tze"; // "Sätze"
    EXPECT_EQ(countUtf8Characters(umlaut, umlaut.size()), 5u);
    EXPECT_EQ(countUtf8Characters(umlaut, 2), 2u); // "S" and the "ä" that starts at byte 1
    EXPECT_EQ(countUtf8Characters("", 10), 0u);
    // From byte 1 the step skips both bytes of ä and lands on 3; at the end of the text the index
    // stays at 6.
    EXPECT_EQ(nextUtf8Character(umlaut, 1), 3u);
    EXPECT_EQ(nextUtf8Character(umlaut, 6), 6u);
    std::string padded = umlaut;
    // The width is in characters: five are there, so two dots reach seven. A width below the
    // present length neither pads nor cuts.
    padUtf8Right(padded, 7, '.');
    EXPECT_EQ(padded, umlaut + "..");
    padUtf8Right(padded, 3, '.');
    EXPECT_EQ(padded, umlaut + "..");
}

TEST(MsgColumnFormatter, AlignsTheColonsAndTrimsBothColumns)
{
    // Both columns lose blanks and colons at their edges, so ":: 3" is reduced to 3. The widest
    // label has 18 characters in 19 bytes, and "Begin of file" with its 13 gets five blanks. A
    // blank label keeps its row, and no line feed follows the last one.
    const auto columns = MsgColumnFormatter::create(":", ": ");
    columns->addRow("Begin of file:", " value ");
    columns->addRow("Anzahl der C-S\xC3\xA4tze", ":: 3");
    columns->addRow("  ", "second line");
    EXPECT_EQ(columns->format(), "Begin of file     : value\n"
                                 "Anzahl der C-S\xC3\xA4tze: 3\n"
                                 "                  : second line");
    // Without rows the result is an empty text, not a lone separator.
    EXPECT_EQ(MsgColumnFormatter::create(":", ": ")->format(), "");
}

TEST(UploadSummaryFormatter, DtausSummaryInEnglishAndGerman)
{
    const DtausSummary credit = dtausSummary(PaymentKind::CreditTransfers);
    const std::string english = formatterIn(Language::English).formatDtausSummary(credit, 2, 3);
    const std::vector<std::string> lines = linesOf(english);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "Dispatch note           : 2 / 3");
    EXPECT_EQ(lines[3], "Ordering customer name  : MUSTER GMBH");
    EXPECT_EQ(lines[4], "Date of creation        : 2024/02/01");
    EXPECT_EQ(lines[5], "Number of C-records     : 3");
    EXPECT_EQ(lines[6], "Sum of Euro amounts     : 12,345.67");
    // The seventeen-digit sum loses its leading zeros.
    EXPECT_EQ(lines[8], "Sum of bankcode numbers : 37040044");
    // A blank date keeps its row, which then ends in the separator and its trailing blank.
    EXPECT_EQ(lines[9], "Date of execution       : ");
    const std::vector<size_t> columns = colonColumns(english);
    // Repeats the first column as often as there are lines, so the comparison holds only if every
    // colon stands in the same column.
    EXPECT_EQ(std::vector<size_t>(columns.size(), columns[0]), columns);

    const std::string german =
        formatterIn(Language::German)
            .formatDtausSummary(dtausSummary(PaymentKind::DirectDebits), 1, 1);
    const std::vector<size_t> germanColumns = colonColumns(german);
    EXPECT_EQ(std::vector<size_t>(germanColumns.size(), germanColumns[0]), germanColumns);
    // This label has an umlaut, which gives the column check above its point: padding by bytes
    // would put this colon one column too far left.
    EXPECT_NE(german.find("Anzahl der C-S\xC3\xA4tze"), std::string::npos);
    EXPECT_NE(german.find(": 12.345,67\n"), std::string::npos);
    EXPECT_NE(german.find(": 01.02.2024\n"), std::string::npos);
    EXPECT_EQ(linesOf(english)[9].substr(0, 17), "Date of execution");
    // The payment kind decides the label of the last row: direct debits have a maturity date where
    // credit transfers have a date of execution.
    EXPECT_EQ(linesOf(formatterIn(Language::English)
                          .formatDtausSummary(dtausSummary(PaymentKind::DirectDebits), 1, 1))[9]
                  .substr(0, 13),
              "Maturity date");
}

TEST(UploadSummaryFormatter, DtazvAddressLinesStandUnderTheFirstWithAnEmptyLabel)
{
    DtazvSummary summary;
    summary.setSenderBankCode("37040044");
    summary.setCustomerNumber("0000012345");
    summary.setPrincipalLine1("MUSTER GMBH");
    summary.setPrincipalLine2("                                   ");
    summary.setPrincipalLine3("");
    summary.setPrincipalLine4("KOELN                              ");
    summary.setCreationDate("010224");
    summary.setRecordCount("000000000000002");
    summary.setAmountSum("00000000000123400");
    for (const Language language : {Language::English, Language::German}) {
        const std::vector<std::string> lines =
            linesOf(formatterIn(language).formatDtazvSummary(summary));
        ASSERT_EQ(lines.size(), 7u);
        const size_t colon = lines[2].find(':');
        // The label part consists of blanks up to the colon, so the town reads as a continuation
        // of the name above.
        EXPECT_EQ(lines[3], std::string(colon, ' ') + ": KOELN");
        // The customer number 0000012345 is shown without its leading zeros.
        EXPECT_EQ(lines[1].substr(lines[1].find(':')), ": 12345");
        EXPECT_EQ(lines[6].substr(lines[6].find(':')),
                  language == Language::German ? ": 1.234,00" : ": 1,234.00");
        const std::vector<size_t> columns =
            colonColumns(formatterIn(language).formatDtazvSummary(summary));
        EXPECT_EQ(std::vector<size_t>(columns.size(), columns[0]), columns);
    }
}

TEST(UploadSummaryFormatter, SepaSummaryKeepsRowsWithEmptyValues)
{
    const std::string text = formatterIn(Language::English)
                                 .formatSepaSummary(sepaSummary(PaymentKind::DirectDebits), 2, 3);
    const std::vector<std::string> lines = linesOf(text);
    ASSERT_EQ(lines.size(), 10u);
    const std::string dispatch = "Dispatch note";
    // Taken from the first line instead of being a fixed number, so the checks below survive a
    // change in the longest label.
    const size_t width = lines[0].find(':');
    EXPECT_EQ(lines[0], dispatch + std::string(width - dispatch.size(), ' ') + ": 2 / 3");
    // Creation date and time share one row, and only the date is reformatted.
    EXPECT_EQ(lines[2].substr(width), ": 2024/02/01 10:11:12");
    // These two rows belong to values the summary does not have; they stay, so the rows below keep
    // their index.
    EXPECT_EQ(lines[3].substr(width), ": ");
    EXPECT_EQ(lines[4].substr(width), ": ");
    EXPECT_EQ(lines[7].substr(width), ": 2");
    EXPECT_EQ(lines[8].substr(width), ": 1,000.00");
    EXPECT_EQ(lines[9].substr(0, 13), "Maturity date");
    EXPECT_EQ(lines[9].substr(width), ": 2024/02/02");
}

TEST(UploadSummaryFormatter, OtherFilesShowTheirBeginningAndEnd)
{
    const UploadSummaryFormatter formatter = formatterIn(Language::English);
    // A file shorter than the limit is shown whole in both parts.
    EXPECT_EQ(formatter.formatOtherFileSummary(ByteArray(std::string("0123456789"))),
              "Begin of file:\n0123456789\n\nEnd of file:\n0123456789");

    // With 300 bytes, each part shows 256: the beginning is bytes 0 to 255, and the end starts at
    // 300 - 256 = 44, so the parts overlap.
    std::string bytes;
    for (int i = 0; i < 300; ++i) {
        bytes += static_cast<char>('A' + i % 26);
    }
    const std::string text = formatter.formatOtherFileSummary(ByteArray(bytes));
    EXPECT_EQ(text,
              "Begin of file:\n" + bytes.substr(0, 256) + "\n\nEnd of file:\n" + bytes.substr(44));

    // Bytes that are no printable text switch to hex, with a blank behind each byte, the last one
    // included, and a label that says so.
    const std::string binary = formatter.formatOtherFileSummary(ByteArray(std::string(3, '\x01')));
    EXPECT_EQ(binary,
              "Begin of file (Hex-encoded):\n01 01 01 \n\nEnd of file (Hex-encoded):\n01 01 01 ");
}
