/*
 * Checks the header record of a disk key file, which holds a version, a 20-byte salt and an
 * iteration count, and for RDH-10 a profile in front. A table of hex values drives the parser
 * through good and refused headers of both variants. Further tests cover wrong tags and lengths,
 * the defaults of a new header, and encoding back to the same bytes.
 */
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/TagNotFoundException.h"
#include "Common/Messages/Messages.h"
#include "Rdh10Disk/Rdh10DiskFileHeader.h"
#include "Rdh2Disk/Rdh2DiskFileHeader.h"
#include "support/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace SecurityApi;
using ZsTest::messageOf;

namespace {

// Twenty ascending bytes, so a salt read from a shifted offset would not match.
constexpr const char* kSalt = "000102030405060708090A0B0C0D0E0F10111213";

// The header value is prefix, salt and count joined together: 2 + 20 + 4 = 26 bytes for RDH-2 and
// 4 + 20 + 4 = 28 for RDH-10. The expected count is not looked at when a failure is given.
struct HeaderCase {
    const char* name;
    bool rdh10;
    const char* prefix; // hex: profile (RDH-10) and version
    const char* count;  // hex, as stored
    uint32_t expectedCount;
    int failure; // number of the InitMediaException message, 0: none
};

// Numbers are stored low byte first: 10270000 is 0x2710, or 10000. Counts up to 0x7FFFFFFF pass,
// and 00000080, one higher, is refused. Only the low byte of profile and version is compared. When
// both are wrong, the profile is reported.
const HeaderCase kHeaderCases[] = {
    {"Rdh2Plain", false, "0100", "10270000", 10000, 0},
    {"Rdh2VersionHighByteIgnored", false, "01FF", "10270000", 10000, 0},
    {"Rdh2Version2", false, "0200", "10270000", 0, 165},
    {"Rdh2Count65536", false, "0100", "00000100", 65536, 0},
    {"Rdh2CountLargest", false, "0100", "FFFFFF7F", 0x7FFFFFFF, 0},
    {"Rdh2CountTooHigh", false, "0100", "FFFFFFFF", 0, 239},
    {"Rdh10Plain", true, "0A000100", "10270000", 10000, 0},
    {"Rdh10ProfileHighByteIgnored", true, "0A7F0100", "10270000", 10000, 0},
    {"Rdh10Profile11", true, "0B000100", "10270000", 0, 164},
    {"Rdh10ProfileBeforeVersion", true, "0B000200", "10270000", 0, 164},
    {"Rdh10Version2", true, "0A000200", "10270000", 0, 165},
    {"Rdh10CountTooHigh", true, "0A000100", "00000080", 0, 239},
};

std::unique_ptr<RdhDiskFileHeader> headerFor(bool rdh10)
{
    if (rdh10) {
        return std::make_unique<Rdh10DiskFileHeader>();
    }
    return std::make_unique<Rdh2DiskFileHeader>();
}

RdhTlvCodec::Element headerElement(const std::string& hex)
{
    return {RdhTlvCodec::headerTag(), ByteArray::fromHex(hex)};
}

class RdhDiskFileHeaderParse : public testing::TestWithParam<HeaderCase> {};

} // namespace

TEST_P(RdhDiskFileHeaderParse, ChecksProfileVersionAndCount)
{
    const HeaderCase& c = GetParam();
    const auto header = headerFor(c.rdh10);
    const auto element = headerElement(std::string(c.prefix) + kSalt + c.count);
    if (c.failure != 0) {
        EXPECT_EQ(messageOf<InitMediaException>([&] { header->parse(element); }),
                  formatMessage(c.failure));
        return;
    }
    header->parse(element);
    EXPECT_TRUE(header->hasSalt());
    EXPECT_EQ(header->getSalt().toHexString(), kSalt);
    EXPECT_EQ(header->getIterationCount(), c.expectedCount);
}

// The case names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, RdhDiskFileHeaderParse, testing::ValuesIn(kHeaderCases),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST(RdhDiskFileHeader, RefusesAnotherTagOrLength)
{
    for (const bool rdh10 : {false, true}) {
        const auto header = headerFor(rdh10);
        const std::string value = std::string(rdh10 ? "0A000100" : "0100") + kSalt + "10270000";
        EXPECT_EQ(messageOf<TagNotFoundException>([&] {
                      header->parse({RdhTlvCodec::dateTag(), ByteArray::fromHex(value)});
                  }),
                  formatMessage(MessageId::TagInvalid));
        EXPECT_EQ(
            messageOf<InitMediaException>([&] { header->parse(headerElement(value + "00")); }),
            formatMessage(MessageId::InvalidDiskHeaderLength));
        // The other variant's length is wrong too.
        const std::string other = std::string(rdh10 ? "0100" : "0A000100") + kSalt + "10270000";
        // The prefix would be wrong for this variant as well, so the length message shows that the
        // length is checked before profile and version.
        EXPECT_EQ(messageOf<InitMediaException>([&] { header->parse(headerElement(other)); }),
                  formatMessage(MessageId::InvalidDiskHeaderLength));
    }
}

TEST(RdhDiskFileHeader, NewHeaderHasNoSaltAndTheDefaultCount)
{
    Rdh2DiskFileHeader header;
    EXPECT_FALSE(header.hasSalt());
    EXPECT_EQ(header.getIterationCount(), 10000u);
}

TEST(RdhDiskFileHeader, EncodeGivesBackTheStoredBytes)
{
    for (const char* stored : {"0100", "0A000100"}) {
        // Eight hex digits are the four bytes of profile and version, which only RDH-10 has.
        const bool rdh10 = std::string(stored).size() == 8;
        // The count is 65536 and not the default 10000, so encoding must use the parsed value.
        const std::string value = std::string(stored) + kSalt + "00000100";
        const auto header = headerFor(rdh10);
        header->parse(headerElement(value));
        EXPECT_EQ(header->encode().toHexString(), value);
    }
    // Only the salt is set by hand; profile 10, version 1 and the count 10000 come from the new
    // header itself.
    Rdh10DiskFileHeader fresh;
    fresh.setSalt(ByteArray::fromHex(kSalt));
    EXPECT_EQ(fresh.encode().toHexString(),
              std::string("0A000100").append(kSalt).append("10270000"));
}
