/*
 * Builds DTAZV files in memory with the record builders and checks what DTAZVParser makes of them.
 * Good files go through parse, which hands the bytes to a new parser and returns its summary;
 * faulty ones go through failureOf, which returns the text of the DTAParseException instead. The
 * tests cover the values taken from records Q and Z, the skipping of payment records, the failure
 * texts and the static helpers for record types and dates. kQ, kZ and kT are shared constants, so
 * a test that needs another field value builds its own record.
 */
#include "Upload/DTAZVParser.h"

#include "Core/DTAParseException.h"

#include "DtaRecords.h"
#include "support/ExceptionMessage.h"

#include <gtest/gtest.h>

using namespace ZeroradaRudazazUdozar;
using namespace ZsTest::Dta;
using SecurityApi::ByteArray;

namespace {

DtazvSummary parse(const std::string& file)
{
    return DTAZVParser(ByteArray(file)).parse();
}

std::string failureOf(const std::string& file)
{
    return ZsTest::exactMessageOf<DTAParseException>([&] { parse(file); });
}

// Built before main runs: a builder that threw here because of a wrong record length would end the
// program before its first test.
const std::string kQ = RecordQ().bytes();
const std::string kZ = RecordZ().bytes();
const std::string kT = paymentRecord('T', "0768", 768);

} // namespace

TEST(DTAZVParser, RecordsQAndZGiveTheSummary)
{
    RecordZ z;
    z.amountSum = "000000000001234";
    z.recordCount = "000000000000001";
    const std::string file = kQ + kT + z.bytes();
    ASSERT_EQ(file.size(), 1280u);

    const DtazvSummary s = parse(file);
    EXPECT_EQ(s.getSenderBankCode(), "37040044");
    EXPECT_EQ(s.getCustomerNumber(), "1234567");
    // The file holds M]LLER, M}HLBACH and K|LN; in the ISO 646 variant these stand for Ü, ü and ö,
    // which the summary gives as two UTF-8 bytes each.
    EXPECT_EQ(s.getPrincipalLine1(), "M\xC3\x9CLLER EXPORT GMBH");
    EXPECT_EQ(s.getPrincipalLine2(), "AM M\xC3\xBCHLBACH 1");
    EXPECT_EQ(s.getPrincipalLine3(), "50667 K\xC3\xB6LN");
    EXPECT_EQ(s.getPrincipalLine4(), "DEUTSCHLAND");
    EXPECT_EQ(s.getCreationDate(), "210513");
    EXPECT_EQ(s.getExecutionDate(), "220513");
    EXPECT_EQ(s.getRecordCount(), "1");
    // The Z record says 1234; the summary carries two more digits, hence 123400.
    EXPECT_EQ(s.getAmountSum(), "123400");
}

TEST(DTAZVParser, PaymentRecordsAreSkippedByTheirLength)
{
    // The records of each file add up to a multiple of 128 bytes. V and W with 5 and 123 bytes
    // fill one block together, so the second file has 1664 = 13 * 128 bytes. Five bytes are just
    // the length field and the type, with no body.
    const std::string files[] = {
        kQ + kZ,
        kQ + paymentRecord('T', "0768", 768) + paymentRecord('U', "0256", 256) +
            paymentRecord('V', "0005", 5) + paymentRecord('W', "0123", 123) + kZ,
        // Payment records before Q and after Z, and Z before Q.
        paymentRecord('T', "0256", 256) + kQ + kZ + paymentRecord('W', "0128", 128),
        kZ + kT + kQ,
        // A length field read as atol reads it.
        kQ + paymentRecord('T', "768 ", 768) + kZ,
    };
    for (const std::string& file : files) {
        EXPECT_EQ(parse(file).getSenderBankCode(), "37040044");
    }
}

TEST(DTAZVParser, FaultyFilesFailWithTheirTexts)
{
    // Changes the length field alone. The record keeps its 256 bytes, so the failure comes from
    // the stated length.
    const auto q = [](const char* length) {
        RecordQ r;
        r.lengthField = length;
        return r.bytes();
    };
    const auto z = [](const char* length) {
        RecordZ r;
        r.lengthField = length;
        return r.bytes();
    };
    // Some cases also fix the order of the checks: a second Q with a wrong length is reported as
    // too short, not as a duplicate, and a file with neither Q nor Z reports Q. "T 0513" asks for
    // one byte more than the 256 + 256 = 512 bytes left from that record on.
    const struct {
        std::string name;
        std::string file;
        std::string message;
    } cases[] = {
        {"empty", "", "Unknown DTAZV format. Illegal length of file."},
        {"130 bytes", (kQ + kZ).substr(0, 130), "Unknown DTAZV format. Illegal length of file."},
        {"Q 0255", q("0255") + kT + kZ, "Invalid DTAZV format. Record Q too short"},
        {"Q 0257", q("0257") + kT + kZ, "Invalid DTAZV format. Record Q too short"},
        {"Z 0255", kQ + kT + z("0255"), "Invalid DTAZV format. Record Z too short"},
        {"Z 2560", kQ + kT + z("2560"), "Invalid DTAZV format. Record Z too short"},
        {"Q twice", kQ + kT + kZ + kQ, "Invalid DTAZV format. Duplicate record Q"},
        {"Z twice", kQ + kZ + kZ, "Invalid DTAZV format. Duplicate record Z"},
        {"short second Q", kQ + kZ + q("0255"), "Invalid DTAZV format. Record Q too short"},
        {"short second Z", kQ + kZ + z("0000"), "Invalid DTAZV format. Record Z too short"},
        {"no Z", kQ + kT, "invalid DTAZV format. Missing record of type Z"},
        {"no Q", kT + kZ, "Invalid DTAZV format. Missing record of type Q"},
        {"neither", paymentRecord('V', "0256", 256),
         "Invalid DTAZV format. Missing record of type Q"},
        {"type X", kQ + paymentRecord('X', "0256", 256) + kZ,
         "Invalid DTAZV format. Unknown record type"},
        {"type lower-case t", kQ + paymentRecord('t', "0256", 256) + kZ,
         "Invalid DTAZV format. Unknown record type"},
        {"T 0003", kQ + paymentRecord('T', "0003", 256) + kZ,
         "Error passing DTA. Unexpectedly end of file."},
        {"T 0000", kQ + paymentRecord('T', "0000", 256) + kZ,
         "Error passing DTA. Unexpectedly end of file."},
        {"T -999", kQ + paymentRecord('T', "-999", 256) + kZ,
         "Error passing DTA. Unexpectedly end of file."},
        {"T 9999", kQ + paymentRecord('T', "9999", 256) + kZ,
         "Error passing DTA. Unexpectedly end of file."},
        {"T longer than the rest", kQ + paymentRecord('T', "0513", 256) + kZ,
         "Error passing DTA. Unexpectedly end of file."},
        {"Q cut off", kQ.substr(0, 128), "Error parsing DTA. Unexpectedly end of file."},
        {"Z cut off", kQ + kZ.substr(0, 128), "Error passing DTA. Unexpectedly end of file."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failureOf(c.file), c.message) << c.name;
    }
}

TEST(DTAZVParser, RecordTypesAndDates)
{
    // The first character decides, so "TX" counts as T. Lower case, an empty text and unknown
    // letters give 6.
    const struct {
        std::string text;
        int32_t type;
    } types[] = {{"Q", 0}, {"T", 1}, {"U", 2}, {"V", 3},  {"W", 4},       {"Z", 5},
                 {"X", 6}, {"q", 6}, {"", 6},  {"TX", 1}, {"\xC3\x84", 6}};
    for (const auto& c : types) {
        EXPECT_EQ(DTAZVParser::getRecordType(c.text), c.type) << c.text;
    }

    // Six characters swap their first and last pair: 13|05|21 becomes 21|05|13. A text with any
    // other number of characters comes back as it is.
    const struct {
        std::string date;
        std::string reversed;
    } dates[] = {{"130521", "210513"},
                 {"991231", "311299"},
                 {"12345", "12345"},
                 {"1234567", "1234567"},
                 {"", ""},
                 {"      ", "      "},
                 // Six characters in more bytes are moved whole.
                 {"13\u00E4521", "21\u00E4513"},
                 {"12\u20AC4\u00FC6", "\u00FC6\u20AC412"},
                 {"234\u20AC", "234\u20AC"}}; // six bytes, four characters
    for (const auto& c : dates) {
        EXPECT_EQ(DTAZVParser::reverseDate(c.date), c.reversed) << c.date;
    }
}

// A date field is read as text like any other, national characters and all;
// turning it around moves whole characters, so the summary stays UTF-8.
TEST(DTAZVParser, DatesWithOtherCharactersStayText)
{
    RecordQ q;
    q.creationDate = "13{521";
    // The explicit length 6 keeps the zero bytes, which would otherwise end the literal. Four
    // characters remain after decoding, so the date is not turned around.
    q.executionDate = std::string("234\x80\0\0", 6); // the text ends at the zero byte
    const DtazvSummary s = parse(q.bytes() + kZ);
    EXPECT_EQ(s.getCreationDate(), "21\u00E4513");
    EXPECT_EQ(s.getExecutionDate(), "234\u20AC");
}
