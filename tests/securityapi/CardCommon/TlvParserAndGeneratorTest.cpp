/*
 * Checks the search for tag-length-value elements in a byte string and the reverse step, which
 * puts a tag and a length in front of a value. findAll walks the elements in order and returns the
 * wanted ones that are not empty; an empty tag asks for all of them. The tables fix how lengths
 * are read and which cut-off data raises an exception, and the last tests check the bytes that
 * encapsulate writes.
 */
#include "CardCommon/TlvParserAndGenerator.h"
#include "Common/Exceptions/ContentException.h"
#include "Common/Messages/Messages.h"

#include "support/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SecurityApi;

namespace {

ByteArray hex(const std::string& text)
{
    return ByteArray::fromHex(text);
}

// Writes each element as TAG:VALUE in hex, so one vector comparison checks number, order and
// content.
std::vector<std::string> foundHex(const TlvElementList& elements)
{
    std::vector<std::string> out;
    for (const auto& element : elements) {
        out.push_back(element.getTag().toHexString() + ":" + element.getValue().toHexString());
    }
    return out;
}

} // namespace

TEST(TlvParserAndGenerator, FindsWantedNonEmptyElements)
{
    // A skipped element may claim more than is there: in 8405419001AA the length is 5 with four
    // bytes left, so the walk ends quietly and the 90 inside is not taken for a tag.
    struct Case {
        const char* data;
        const char* tag;
        std::vector<std::string> expected;
    } cases[] = {
        {"84024142", "84", {"84:4142"}},
        {"84024142", "85", {}},
        {"8400900107", "", {"90:07"}},
        {"5F20024445", "5F20", {"5F20:4445"}},
        {"8402414290", "84", {"84:4142"}},                // trailing byte ignored
        {"8481024142", "84", {"84:4142"}},                // 81: one length byte
        {"8482000241429001AA", "", {"84:4142", "90:AA"}}, // 82: two length bytes
        {"84804142", "85", {}},                           // 80 is a one-byte length
        {"9001AA8401BB9001CC", "90", {"90:AA", "90:CC"}}, // order kept
        {"8405419001AA", "90", {}},                       // skipped length ends the walk
    };
    for (const auto& c : cases) {
        EXPECT_EQ(foundHex(TlvParserAndGenerator::findAll(hex(c.data), hex(c.tag))), c.expected)
            << c.data << " / " << c.tag;
    }
}

TEST(TlvParserAndGenerator, RefusesCutOffLengthsAndValues)
{
    // A cut-off length field raises even for a tag nobody asked for, as in 848201 searched for 85.
    // A value that is too short raises only if its element is wanted, and the good element before
    // it is then lost too.
    struct Case {
        const char* data;
        const char* tag;
        MessageId message;
    } cases[] = {
        {"8481", "84", MessageId::TlvValueInconsistent},
        {"848201", "84", MessageId::TlvValueInconsistent},
        {"848201", "85", MessageId::TlvValueInconsistent},
        {"840541", "84", MessageId::SizeTlvBlockExceeded},
        {"5F20024445", "5F", MessageId::SizeTlvBlockExceeded},
        {"9001AA840541", "", MessageId::SizeTlvBlockExceeded},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZsTest::messageOf<ContentException>(
                      [&] { TlvParserAndGenerator::findAll(hex(c.data), hex(c.tag)); }),
                  formatMessage(c.message))
            << c.data << " / " << c.tag;
    }
}

TEST(TlvParserAndGenerator, EncapsulatesWithShortestLengthField)
{
    // The length takes one byte up to 127, 81 and one byte up to 255, then 82 and two bytes: 256
    // becomes 82 01 00.
    struct Case {
        uint32_t length;
        const char* header;
    } cases[] = {
        {0, "8400"},     {127, "847F"},     {128, "848180"},
        {255, "8481FF"}, {256, "84820100"}, {65535, "8482FFFF"},
    };
    for (const auto& c : cases) {
        ByteArray value(c.length, 0x5A);
        TlvParserAndGenerator::encapsulate(value, hex("84"));
        const ByteArray header = hex(c.header);
        ASSERT_EQ(value.size(), header.size() + c.length) << c.length;
        EXPECT_EQ(value.subArray(0, header.size()), header) << c.length;
        // findAll leaves out empty elements, so length 0 cannot be read back.
        if (c.length != 0) {
            const auto found = TlvParserAndGenerator::findAll(value, hex("84"));
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0].getValue(), ByteArray(c.length, 0x5A));
        }
    }
}

TEST(TlvParserAndGenerator, EncapsulatesWithMultiByteTag)
{
    ByteArray value = hex("4445");
    TlvParserAndGenerator::encapsulate(value, hex("5F20"));
    EXPECT_EQ(value, hex("5F20024445"));
}
