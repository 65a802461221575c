#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// Records of DTAUS and DTAZV files laid out byte by byte as the banks'
// record tables give them, for building payment files in tests. Texts are
// written as they stand in such files: in the German variant of ISO 646
// (M]LLER for MÜLLER).
namespace ZsTest::Dta {

// The text in a field of `width` bytes, filled up with `fill` on the right.
std::string field(std::string_view text, size_t width, char fill = ' ');

// A body that is no record: read as one, it has the unknown type 'B'.
constexpr char kFiller = 'B';

struct RecordA {
    std::string lengthField = "0128";
    std::string kind = "GK";
    std::string bankCode = "37040044";
    std::string principal = "M]LLER GMBH";
    std::string creationDate = "210513";
    std::string accountNumber = "0123456789";
    std::string executionDate = "22052013";

    std::string bytes() const; // one block
};

// A C record of `blocks` blocks whose length field holds `lengthField`.
std::string recordC(std::string_view lengthField, size_t blocks);

// A C record as the banks lay it out, with `extensions` extension parts
// (purpose lines): 187 bytes of its own and 29 per extension, its length
// field counting them. The first block holds 128 of them; the second the
// rest of the fixed part, up to two extensions and 11 blanks; every further
// block four extensions and 12 blanks.
std::string bankRecordC(size_t extensions);

struct RecordE {
    std::string lengthField = "0128";
    std::string recordCount = "0000001";
    std::string accountNumberSum = "00000000123456789";
    std::string bankCodeSum = "00000000037040044";
    std::string amountSum = "0000000012345";

    std::string bytes() const; // one block
};

// A logical DTAUS file of the default records A and E around `cRecords`,
// with the kind `kind`.
std::string dtausFile(std::string_view cRecords, std::string_view kind = "GK");

struct RecordQ {
    std::string lengthField = "0256";
    std::string bankCode = "37040044";
    std::string customerNumber = "0001234567";
    std::array<std::string, 4> principalLines = {"M]LLER EXPORT GMBH", "AM M}HLBACH 1",
                                                 "50667 K|LN", "DEUTSCHLAND"};
    std::string creationDate = "130521"; // YYMMDD
    std::string serialNumber = "01";
    std::string executionDate = "130522"; // YYMMDD

    std::string bytes() const; // 256 bytes
};

// A payment record ('T', 'U', 'V' or 'W') of `size` bytes whose length
// field holds `lengthField`.
std::string paymentRecord(char type, std::string_view lengthField, size_t size);

struct RecordZ {
    std::string lengthField = "0256";
    std::string amountSum = "000000000001234";
    std::string recordCount = "000000000000001";

    std::string bytes() const; // 256 bytes
};

} // namespace ZsTest::Dta
