/*
 * Lays out the DTAUS and DTAZV test records by joining fixed-width fields in table order. Each
 * value passes through field, which gives it its width, and apart from bankRecordC the record
 * builders end in checked, which compares the total with the record size. bankRecordC pads its
 * blocks itself while it appends extensions. Length fields are written as given or computed,
 * without being compared with the bytes produced, so tests can make them disagree.
 */
#include "DtaRecords.h"

#include <stdexcept>

namespace ZsTest::Dta {

namespace {

constexpr size_t kBlockSize = 128;

// A record must come out exactly as long as its table says.
std::string checked(std::string record, size_t size)
{
    // Catches a field with a wrong width in a builder. A value that is too long goes unnoticed
    // here, because field has already cut it.
    if (record.size() != size) {
        throw std::logic_error("record of " + std::to_string(record.size()) + " bytes instead of " +
                               std::to_string(size));
    }
    return record;
}

} // namespace

std::string field(std::string_view text, size_t width, char fill)
{
    std::string result(text.substr(0, width));
    result.resize(width, fill);
    return result;
}

std::string RecordA::bytes() const
{
    std::string r = field(lengthField, 4) + "A" + field(kind, 2) + field(bankCode, 8);
    r += field("", 8, '0'); // bank code of the receiving bank
    r += field(principal, 27) + field(creationDate, 6) + field("", 4);
    r += field(accountNumber, 10) + field("", 10, '0') + field("", 15);
    r += field(executionDate, 8) + field("", 24) + "1";
    return checked(r, kBlockSize);
}

std::string recordC(std::string_view lengthField, size_t blocks)
{
    return checked(field(field(lengthField, 4) + "C", blocks * kBlockSize, kFiller),
                   blocks * kBlockSize);
}

std::string bankRecordC(size_t extensions)
{
    // For three extensions this is 187 + 87 = 274, written as "0274", although the padded record
    // takes 384 bytes. The count has two digits, so at most 99 extensions fit.
    const size_t length = 187 + 29 * extensions;
    std::string lengthField = std::to_string(length);
    lengthField.insert(0, 4 - lengthField.size(), '0');
    std::string count = std::to_string(extensions);
    count.insert(0, 2 - count.size(), '0');

    std::string r = lengthField + "C" + "37040044" + "50010517" + "0648489890";
    r += field("", 13, '0') + "51" + "000" + " " + field("", 11, '0');
    r += "37040044" + std::string("0123456789") + "00000012345" + field("", 3);
    r += field("EMPF[NGER", 27) + field("", 8);
    r += field("M]LLER GMBH", 27) + field("RECHNUNG 4711", 27) + "1" + field("", 2) + count;
    for (size_t i = 0; i < extensions; ++i) {
        // The second block ends after two extensions, every further one
        // after four.
        if (i == 2 || (i > 2 && (i - 2) % 4 == 0)) {
            // Rounds up to the next full block: 187 + 2 * 29 = 245 becomes 256, so an extension is
            // not split between blocks.
            r = field(r, (r.size() + kBlockSize - 1) / kBlockSize * kBlockSize);
        }
        r += "02" + field("VERWENDUNGSZWECK " + std::to_string(i + 1), 27);
    }
    r = field(r, (r.size() + kBlockSize - 1) / kBlockSize * kBlockSize);
    return r;
}

std::string RecordE::bytes() const
{
    std::string r = field(lengthField, 4) + "E" + field("", 5);
    r += field(recordCount, 7) + field("", 13, '0');
    r += field(accountNumberSum, 17) + field(bankCodeSum, 17) + field(amountSum, 13);
    r += field("", 51);
    return checked(r, kBlockSize);
}

std::string dtausFile(std::string_view cRecords, std::string_view kind)
{
    RecordA a;
    a.kind = kind;
    // Record E keeps its default count and sums whatever cRecords holds.
    return a.bytes() + std::string(cRecords) + RecordE().bytes();
}

std::string RecordQ::bytes() const
{
    std::string r = field(lengthField, 4) + "Q" + field(bankCode, 8) + field(customerNumber, 10);
    for (const std::string& line : principalLines) {
        r += field(line, 35);
    }
    r += field(creationDate, 6) + field(serialNumber, 2) + field(executionDate, 6);
    r += field("", 79);
    return checked(r, 256);
}

std::string paymentRecord(char type, std::string_view lengthField, size_t size)
{
    // The size must be at least 5, or the type would be cut off.
    return checked(field(field(lengthField, 4) + type, size, kFiller), size);
}

std::string RecordZ::bytes() const
{
    std::string r = field(lengthField, 4) + "Z" + field(amountSum, 15) + field(recordCount, 15);
    r += field("", 221);
    return checked(r, 256);
}

} // namespace ZsTest::Dta
