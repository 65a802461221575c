/*
 * Checks how a DTAUS file is turned into summaries, using files put together from the record
 * builders. A logical file is a record A, its C records and a record E, and gives one
 * DtausSummary; several of them may follow each other. Kind, principal and dates come from A, the
 * count and the sums from E, while a C record just has to be measured correctly so that the next
 * record is found. Faulty files have to fail with the exact text of a DTAParseException.
 */
#include "Upload/DTAUSParser.h"

#include "Core/DTAParseException.h"

#include "DtaRecords.h"
#include "support/ExceptionMessage.h"

#include <gtest/gtest.h>

using namespace ZeroradaRudazazUdozar;
using namespace ZsTest::Dta;
using SecurityApi::ByteArray;

namespace {

// Makes a new parser for each file, so no position is carried over from an earlier case.
std::vector<DtausSummary> parse(const std::string& file)
{
    return DTAUSParser(ByteArray(file)).parse();
}

std::string failureOf(const std::string& file)
{
    return ZsTest::exactMessageOf<DTAParseException>([&] { parse(file); });
}

} // namespace

TEST(DTAUSParser, OneLogicalFileGivesItsSummary)
{
    RecordA a;
    a.kind = "LK";
    a.bankCode = "37040044";
    a.principal = "M]LLER & S\\HNE ~";
    a.creationDate = "210513";
    a.accountNumber = "0123456789";
    a.executionDate = "22052013";
    RecordE e;
    e.recordCount = "0000001";
    e.accountNumberSum = "00000000123456789";
    e.bankCodeSum = "00000000037040044";
    e.amountSum = "0000000012345";
    const std::string file = a.bytes() + recordC("0187", 2) + e.bytes();
    // One block of 128 bytes each for A and E and two for C. This checks the builders before the
    // parser is judged by them.
    ASSERT_EQ(file.size(), 512u);

    const std::vector<DtausSummary> summaries = parse(file);
    ASSERT_EQ(summaries.size(), 1u);
    const DtausSummary& s = summaries[0];
    EXPECT_EQ(s.getKind(), PaymentKind::DirectDebits);
    EXPECT_EQ(s.getSenderBankCode(), "37040044");
    EXPECT_EQ(s.getPrincipal(), "M\xC3\x9CLLER & S\xC3\x96HNE \xC3\x9F");
    EXPECT_EQ(s.getCreationDate(), "210513");
    EXPECT_EQ(s.getAccountNumber(), "0123456789");
    EXPECT_EQ(s.getExecutionDate(), "22052013");
    // The count and the sums lose their leading zeros, while the account number above keeps its
    // own.
    EXPECT_EQ(s.getRecordCount(), "1");
    EXPECT_EQ(s.getAccountNumberSum(), "123456789");
    EXPECT_EQ(s.getBankCodeSum(), "37040044");
    EXPECT_EQ(s.getAmountSum(), "12345");
}

// The kinds GK and LK decide between credit transfers and direct debits. An execution date that is
// not filled in gives an empty text and no error.
TEST(DTAUSParser, KindsAndBlankExecutionDate)
{
    for (const auto& [kind, expected] :
         {std::pair{"GK", PaymentKind::CreditTransfers}, {"LK", PaymentKind::DirectDebits}}) {
        RecordA a;
        a.kind = kind;
        a.executionDate = "";
        const std::vector<DtausSummary> summaries =
            parse(a.bytes() + recordC("0245", 2) + RecordE().bytes());
        ASSERT_EQ(summaries.size(), 1u);
        EXPECT_EQ(summaries[0].getKind(), expected) << kind;
        EXPECT_EQ(summaries[0].getExecutionDate(), "") << kind;
    }
}

// A C record fills the whole blocks that its logical length covers: the
// first two blocks hold 245 bytes of it, every further one 116. A record
// that is measured wrongly makes the parser read its filler or the E
// record's body as the next record and fail.
TEST(DTAUSParser, RecordCTakesTheBlocksItsLogicalLengthCovers)
{
    // The cases sit on both sides of the limits. One block covers 117 bytes and two cover 245;
    // from there each block adds 116, so 361 still fits in three and 362 needs four. The last case
    // has a blank behind its digits and is read as 187.
    const struct {
        std::string lengthField;
        size_t blocks;
    } cases[] = {
        {"0187", 2}, {"0245", 2}, {"0274", 3}, {"0117", 1}, {"0118", 2}, {"0001", 1},
        {"0256", 3}, {"0257", 3}, {"0361", 3}, {"0362", 4}, {"0373", 4}, {"0477", 4},
        {"0478", 5}, {"0593", 5}, {"0594", 6}, {"0709", 6}, {"187 ", 2},
    };
    for (const auto& c : cases) {
        const std::string file = dtausFile(recordC(c.lengthField, c.blocks));
        EXPECT_EQ(parse(file).size(), 1u) << c.lengthField;
    }
}

// Files as the banks write them: every number of extensions a C record may
// have, from none to fifteen.
TEST(DTAUSParser, RecordsCWithEveryNumberOfExtensionsRead)
{
    // The length is 187 plus 29 for each extension. Two extensions give 245 and still fit in two
    // blocks, three give 274 and need a third, and fifteen give 622 and need six.
    const size_t blocksPerExtensions[16] = {2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6};
    for (size_t extensions = 0; extensions <= 15; ++extensions) {
        const std::string record = bankRecordC(extensions);
        ASSERT_EQ(record.size(), blocksPerExtensions[extensions] * 128) << extensions;
        // The lengths run from 187 to 622, so one leading zero always fills the field of four
        // digits.
        ASSERT_EQ(record.substr(0, 4), std::to_string(187 + 29 * extensions).insert(0, 1, '0'))
            << extensions;
        RecordE e;
        e.recordCount = "0000002";
        const std::vector<DtausSummary> summaries =
            parse(RecordA().bytes() + record + record + e.bytes());
        ASSERT_EQ(summaries.size(), 1u) << extensions;
        EXPECT_EQ(summaries[0].getRecordCount(), "2") << extensions;
    }
}

// A blank length field is read as the number 0 and so fails like a written 0.
TEST(DTAUSParser, MisplacedRecordsFailForWhatIsWrong)
{
    const struct {
        std::string name;
        std::string file;
        std::string message;
    } cases[] = {
        {"fifteen extensions without E", RecordA().bytes() + bankRecordC(15),
         "Invalid DTAUS format. Missing record of type E"},
        {"C of length 0", dtausFile(recordC("0000", 1)),
         "Invalid DTAUS format. Record C too short"},
        {"C without a length", dtausFile(recordC("    ", 1)),
         "Invalid DTAUS format. Record C too short"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failureOf(c.file), c.message) << c.name;
    }
}

TEST(DTAUSParser, LogicalFilesFollowEachOther)
{
    RecordA first;
    first.principal = "ERSTER";
    RecordA second;
    second.kind = "LK";
    second.principal = "ZWEITER";
    RecordE secondE;
    secondE.amountSum = "0000000000500";
    // The second file has two C records of different size, so its record E is reached after two
    // separate measurements.
    const std::string file = first.bytes() + recordC("0245", 2) + RecordE().bytes() +
                             second.bytes() + recordC("0274", 3) + recordC("0187", 2) +
                             secondE.bytes();

    const std::vector<DtausSummary> summaries = parse(file);
    ASSERT_EQ(summaries.size(), 2u);
    EXPECT_EQ(summaries[0].getPrincipal(), "ERSTER");
    // The first file keeps the kind and the amount of the builders' defaults. Values of the second
    // file that leaked into the first summary would show here.
    EXPECT_EQ(summaries[0].getKind(), PaymentKind::CreditTransfers);
    EXPECT_EQ(summaries[0].getAmountSum(), "12345");
    EXPECT_EQ(summaries[1].getPrincipal(), "ZWEITER");
    EXPECT_EQ(summaries[1].getKind(), PaymentKind::DirectDebits);
    EXPECT_EQ(summaries[1].getAmountSum(), "500");
}

// Records A and E take one block each, whatever their length field says. The order of A and C, the
// presence of a C record and the agreement of the sums are left unchecked, so a file that passes
// is not proved to be consistent.
TEST(DTAUSParser, WhatIsNotCheckedDoesNotFail)
{
    RecordA unmeasured;
    unmeasured.lengthField = "0000";
    RecordE unmeasuredE;
    unmeasuredE.lengthField = "XXXX";
    const std::string files[] = {
        // Record lengths of A and E.
        unmeasured.bytes() + unmeasuredE.bytes(),
        // C records before record A; no C record at all.
        recordC("0245", 2) + RecordA().bytes() + RecordE().bytes(),
        RecordA().bytes() + RecordE().bytes(),
        // Sums that do not fit the C records.
        dtausFile(recordC("0245", 2) + recordC("0245", 2)),
    };
    for (const std::string& file : files) {
        EXPECT_EQ(parse(file).size(), 1u);
    }
}

TEST(DTAUSParser, FaultyFilesFailWithTheirTexts)
{
    RecordA a;
    const std::string e = RecordE().bytes();
    RecordA wrongKind;
    wrongKind.kind = "XY";
    RecordA umlautKind;
    // The sign [ is decoded before the message is built, so the text names the kind as ÄK.
    umlautKind.kind = "[K";
    const struct {
        std::string name;
        std::string file;
        std::string message;
    } cases[] = {
        {"empty", "", "Unknown DTAUS format. Illegal length of file."},
        {"130 bytes", dtausFile("").substr(0, 130),
         "Unknown DTAUS format. Illegal length of file."},
        {"127 bytes", a.bytes().substr(0, 127), "Unknown DTAUS format. Illegal length of file."},
        {"A only", a.bytes(), "Invalid DTAUS format. Missing record of type E"},
        {"A and C", a.bytes() + recordC("0245", 2),
         "Invalid DTAUS format. Missing record of type E"},
        {"A twice", a.bytes() + a.bytes() + e, "Invalid DTAUS format. Duplicate record A"},
        {"kind XY", wrongKind.bytes() + e, "Invalid DTAUS format. Invalid type: XY"},
        {"kind with umlaut", umlautKind.bytes() + e,
         "Invalid DTAUS format. Invalid type: \xC3\x84K"},
        {"type B", a.bytes() + field("0128B", 128) + e,
         "Unknown DTAUS format. Unknown record type B, record length = 128, at position = 133"},
        {"type umlaut", a.bytes() + recordC("0245", 2) + field("-12 ]", 128) + e,
         "Unknown DTAUS format. Unknown record type \xC3\x9C, record length = -12, at position = 389"},
        {"E before A", e + dtausFile(recordC("0245", 2)),
         "Invalid DTAUS format. Missing record of type A"},
        {"C only", recordC("0245", 2), "Invalid DTAUS format. Missing record of type A"},
        {"second file without E", dtausFile("") + a.bytes(),
         "Invalid DTAUS format. Missing record of type E"},
        {"C 9999 at the end", a.bytes() + recordC("9999", 2),
         "Error passing DTA. Unexpectedly end of file."},
        {"C 9999 before E", dtausFile(recordC("9999", 2)),
         "Error passing DTA. Unexpectedly end of file."},
        {"C -999", dtausFile(recordC("-999", 2)), "Error passing DTA. Unexpectedly end of file."},
        {"C -1", dtausFile(recordC("-1", 2)), "Error passing DTA. Unexpectedly end of file."},
        {"C longer than its blocks", dtausFile(recordC("0373", 3)),
         "Invalid DTAUS format. Missing record of type E"},
    };
    // A reported position is the one behind the type: after a record A of 128 bytes, 4 bytes of
    // length and 1 of type give 133, and a C record of two blocks in between makes it 389. A
    // negative C length fails as a skip past the end and does not move back. A length of 0373
    // needs four blocks; with three in the file the parser passes over E and then misses it.
    for (const auto& c : cases) {
        EXPECT_EQ(failureOf(c.file), c.message) << c.name;
    }
}

// A second call has to begin at the first byte again and must not add to the earlier result: one
// summary, not none and not two.
TEST(DTAUSParser, ParsingAgainGivesTheSameSummaries)
{
    DTAUSParser parser(ByteArray(dtausFile(recordC("0245", 2))));
    ASSERT_EQ(parser.parse().size(), 1u);
    const std::vector<DtausSummary> again = parser.parse();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].getPrincipal(), "M\xC3\x9CLLER GMBH");
}
