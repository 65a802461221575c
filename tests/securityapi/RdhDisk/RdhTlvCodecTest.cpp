/*
 * Pins how tagged records in RDH key files are scanned and written. A record is a two-byte tag, a
 * two-byte little-endian length and the value. The table feeds hand-made bytes to findAll,
 * including truncated and empty records, and the encode tests check the written header and read
 * the record back.
 */
#include "RdhDisk/RdhTlvCodec.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Messages/Messages.h"
#include "support/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SecurityApi;
using ZsTest::messageOf;

namespace {

struct FindCase {
    const char* name;
    const char* data;                // hex
    std::vector<std::string> values; // hex, of the "SE" elements found
    int failure;                     // number of the ParameterException message, 0: none
};

// In 534502000102 the tag is 5345, the length 0200 means 2, and the value is 0102. A foreign tag
// with length FF00, which is 255, leads past the end, so the scan stops without an error and
// misses the match behind it. A matching tag that is too long raises message 54 instead. An empty
// match raises 55 if at least five bytes remain from its start.
const FindCase kFindCases[] = {
    {"Empty", "", {}, 0},
    {"BothFoundInOrder",
     "534502000102"
     "4B4401000F"
     "5345010033",
     {"0102", "33"},
     0},
    {"OtherTagsSteppedOver", "4B56030041424353450100FF", {"FF"}, 0},
    // An element starting four bytes before the end is not examined, even
    // when it matches with an empty value.
    {"LastFourBytesNotExamined",
     "53450100AA"
     "53450000",
     {"AA"},
     0},
    {"OtherTagPastTheEndStopsSilently",
     "4B56FF00AA"
     "53450100BB",
     {},
     0},
    {"MatchingElementPastTheEnd", "53450200AA", {}, 54},
    {"MatchingEmptyValue",
     "53450000"
     "AA",
     {},
     55},
};

class RdhTlvCodecFind : public testing::TestWithParam<FindCase> {};

} // namespace

TEST_P(RdhTlvCodecFind, KeepsTheStoredScanRules)
{
    const FindCase& c = GetParam();
    const ByteArray data = ByteArray::fromHex(c.data);
    if (c.failure != 0) {
        EXPECT_EQ(messageOf<ParameterException>(
                      [&] { (void)RdhTlvCodec::findAll(data, RdhTlvCodec::keyEntryTag()); }),
                  formatMessage(c.failure));
        // The scan threw, so there are no elements to compare.
        return;
    }
    const auto found = RdhTlvCodec::findAll(data, RdhTlvCodec::keyEntryTag());
    ASSERT_EQ(found.size(), c.values.size());
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].tag, RdhTlvCodec::keyEntryTag());
        EXPECT_EQ(found[i].value.toHexString(), c.values[i]);
    }
}

// The case name becomes part of the test name, so it must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, RdhTlvCodecFind, testing::ValuesIn(kFindCases),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST(RdhTlvCodec, EncodeWritesTagLittleEndianLengthAndValue)
{
    const ByteArray value(300, 0x5A);
    const ByteArray record = RdhTlvCodec::encode(value, RdhTlvCodec::bankKeyTag());
    // 300 is 012C in hex, so the low byte 2C comes first.
    EXPECT_EQ(record.subArray(0, 4).toHexString(), "D6532C01");
    EXPECT_EQ(record.subArray(4, 300), value);
    const auto found = RdhTlvCodec::findAll(record, RdhTlvCodec::bankKeyTag());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].value, value);
}

TEST(RdhTlvCodec, EncodeRefusesAValueItsLengthFieldCannotHold)
{
    // 65535 is the largest length two bytes can hold; the four header bytes make 65539.
    EXPECT_EQ(RdhTlvCodec::encode(ByteArray(65535, 1), RdhTlvCodec::keyEntryTag()).size(), 65539u);
    EXPECT_NE(messageOf<ParameterException>([] {
                  (void)RdhTlvCodec::encode(ByteArray(65536, 1), RdhTlvCodec::keyEntryTag());
              }),
              "");
}
