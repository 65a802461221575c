/*
 * Checks the byte containers: ByteArray with its bounds, conversions and sensitivity mark,
 * ByteBuffer that collects bytes with spare capacity, and CardResponse that splits an answer into
 * data and status word. Nearly all expected values are written as hex text, so most tests also
 * rely on fromHex. Refusals are checked by message id through one helper. A buffer's bytes reach
 * an array through content(), which copies out the used part, or toByteArray(), which empties the
 * buffer.
 */
#include "Common/Values/ByteArray.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/ByteBuffer.h"
#include "Common/Values/CardResponse.h"
#include "support/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <functional>
#include <type_traits>

using namespace SecurityApi;

namespace {

ByteArray hex(const char* text)
{
    return ByteArray::fromHex(text);
}

// Expects a ParameterException with the text of the given message id.
void expectMessage(const std::function<void()>& action, int32_t id)
{
    // The second argument is run on the caught exception and checks its origin and name; the
    // returned text is then compared with the message of the given id.
    EXPECT_EQ(ZsTest::messageOf<ParameterException>(
                  action,
                  [](const ParameterException& e) {
                      EXPECT_EQ(e.getSourceFile(), "../securityapi/source/Common/ByteArray");
                      EXPECT_EQ(e.getName(), "ParameterException");
                  }),
              formatMessage(id))
        << "message " << id;
}

} // namespace

TEST(ByteArray, BoundViolationsRaiseTheirMessages)
{
    // Valid positions are 0 to 2. For subArray and remove, starting at 3 gives message 53, while
    // starting inside and running over the end gives 52: subArray(1, 3) would need 1 + 3 = 4
    // bytes.
    const ByteArray three = hex("010203");
    struct Case {
        const char* what;
        std::function<void()> action;
        int32_t id;
    } cases[] = {
        {"subArray count 1 at end", [&] { (void)three.subArray(3, 1); }, 53},
        {"subArray one past end", [&] { (void)three.subArray(1, 3); }, 52},
        {"replace one byte at end",
         [&] {
             // Changing operations work on a copy, since the cases share the same constant array.
             ByteArray a = three;
             a.replace(3, ByteArray(0x01));
         },
         50},
        {"insert beyond end",
         [&] {
             ByteArray a = three;
             a.insert(4, three);
         },
         53},
        {"remove beyond end",
         [&] {
             ByteArray a = three;
             a.remove(2, 2);
         },
         52},
        {"remove at end",
         [&] {
             ByteArray a = three;
             a.remove(3, 1);
         },
         53},
        {"at length", [&] { (void)three.at(3); }, 54},
        {"padRight shorter",
         [&] {
             ByteArray a = three;
             // Padding takes the wanted total size, so a size below the present 3 is refused
             // rather than cutting bytes off.
             a.padRight(2, 0);
         },
         51},
        {"padLeft shorter",
         [&] {
             ByteArray a = three;
             a.padLeft(2, 0);
         },
         51},
        {"toStdString on empty", [&] { (void)ByteArray().toStdString(0, 5); }, 53},
        {"getUInt32 short", [&] { (void)three.getUInt32(0); }, 52},
        {"getUInt16 at end", [&] { (void)three.getUInt16(2); }, 52},
        {"end before start", [&] { (void)ByteArray(three.get() + 1, three.get(), false); }, 55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectMessage(c.action, c.id);
    }
}

// With a count of zero the position is not checked, so even 99 passes. Position 2 in a two-byte
// array is also a legal place to insert, which then appends.
TEST(ByteArray, ZeroCountOperationsNeverRaise)
{
    ByteArray a = hex("0102");
    EXPECT_TRUE(a.subArray(99, 0).empty());
    EXPECT_FALSE(a.subArray(99, 0).hasStorage());
    a.remove(99, 0);
    a.replace(2, ByteArray());
    EXPECT_EQ(a, hex("0102"));
    a.insert(2, hex("03"));
    EXPECT_EQ(a, hex("010203"));
    a.padRight(3, 0xFF);
    EXPECT_EQ(a, hex("010203"));
}

TEST(ByteArray, IntegerConstructor)
{
    // The arguments are value, width and whether the low byte comes first. A narrow width keeps
    // the low bytes, 0304 for width 2; a wide one extends the sign, so -1 fills six bytes with FF
    // and a positive value gets zeros in front.
    EXPECT_EQ(ByteArray(0x01020304, 4, false), hex("01020304"));
    EXPECT_EQ(ByteArray(0x01020304, 4, true), hex("04030201"));
    EXPECT_EQ(ByteArray(-1, 6, false), hex("FFFFFFFFFFFF"));
    EXPECT_EQ(ByteArray(0x01020304, 2, false), hex("0304"));
    EXPECT_EQ(ByteArray(0x01020304, 6, false), hex("000001020304"));
}

TEST(ByteArray, HexAndTextConversions)
{
    // The odd third digit has no partner and is dropped.
    EXPECT_EQ(ByteArray::fromHex("0aF", 3), hex("0A"));
    // Each half byte is added to 0x30, so F becomes 0x3F and not a letter.
    EXPECT_EQ(hex("123F").toDigitString(), "\x31\x32\x33\x3F");
    EXPECT_EQ(hex("00ABff").toHexString(), "00ABFF");
    EXPECT_EQ(ByteArray().toHexString(), "");
    const ByteArray withZero = hex("4142004344");
    // With a range given, the text ends at the first zero byte, after "AB"; without one, all five
    // bytes are taken. A count beyond the end, such as 99, is cut short instead of raising.
    EXPECT_EQ(withZero.toStdString(0, 5), "AB");
    EXPECT_EQ(withZero.toStdString().size(), 5u);
    EXPECT_EQ(withZero.toStdString(3, 99), "CD");
    // Parsing skips the leading blank and stops at the "x".
    EXPECT_EQ(ByteArray(std::string(" -42x")).toLong(), -42);
    EXPECT_EQ(hex("0102030405").getUInt24(1), 0x020304u);
    EXPECT_EQ(hex("0102").getUInt16LE(0), 0x0201u);
}

TEST(ByteArray, TrimmingAndPadding)
{
    ByteArray zeros = hex("000000");
    zeros.trimLeft(0);
    EXPECT_EQ(zeros.size(), 0u);
    ByteArray a = hex("00000102");
    a.trimLeft(0);
    EXPECT_EQ(a, hex("0102"));
    // The size is the total, so two bytes are added to the two present.
    a.padLeft(4, 0xEE);
    EXPECT_EQ(a, hex("EEEE0102"));
    a.trimRight(0x02);
    EXPECT_EQ(a, hex("EEEE01"));
    a.reverse();
    EXPECT_EQ(a, hex("01EEEE"));
}

TEST(ByteArray, SensitivitySpreadsAndAssignmentCopiesIt)
{
    ByteArray secret(hex("1234"));
    secret.setSensitive();
    ByteArray plain = hex("AA");
    plain.append(secret);
    EXPECT_TRUE(plain.isSensitive());
    EXPECT_TRUE(secret.subArray(0, 1).isSensitive());
    ByteArray inserted = hex("BB");
    inserted.insert(0, secret);
    EXPECT_TRUE(inserted.isSensitive());
    ByteArray copy(secret);
    EXPECT_TRUE(copy.isSensitive());

    // Assignment takes the mark from its source, so a sensitive target loses it when plain bytes
    // are assigned; append and insert instead pass the mark on to their target.
    ByteArray target = secret;
    target = hex("01");
    EXPECT_FALSE(target.isSensitive());

    ByteArray moved;
    moved.moveFrom(secret);
    EXPECT_TRUE(moved.isSensitive());
    EXPECT_FALSE(secret.hasStorage());
}

// An array made without arguments differs from one made from zero bytes, so comparing with
// ByteArray() is no general test for emptiness.
TEST(ByteArray, EqualityOfTheTwoEmptyForms)
{
    EXPECT_EQ(ByteArray(), ByteArray());
    EXPECT_EQ(ByteArray("", 0), ByteArray("", 0));
    EXPECT_NE(ByteArray(), ByteArray("", 0));
}

TEST(ByteBuffer, GrowsExactlyAndHandsOverItsBytes)
{
    ByteBuffer buffer(4, false);
    buffer.append(hex("0102"));
    EXPECT_EQ(buffer.size(), 2u);
    EXPECT_EQ(buffer.capacity(), 4u);
    // Two used bytes plus three need 5, and the capacity becomes just that, with no reserve for
    // later appends.
    buffer.append(hex("030405"));
    EXPECT_EQ(buffer.capacity(), 5u);
    // The two new bytes count as used at once and are filled through data(), at indexes 5 and 6.
    buffer.extend(2);
    buffer.data()[5] = 6;
    buffer.data()[6] = 7;
    ByteArray secret = hex("08");
    secret.setSensitive();
    buffer.append(secret);
    ByteArray out = buffer.toByteArray();
    EXPECT_EQ(out, hex("0102030405060708"));
    EXPECT_TRUE(out.isSensitive());
    EXPECT_FALSE(buffer.hasStorage());

    ByteBuffer truncated(10, false);
    truncated.append(hex("AABB"));
    // Truncating lowers the capacity as well, from 10 to 1.
    truncated.truncate(1);
    EXPECT_EQ(truncated.capacity(), 1u);
    EXPECT_EQ(truncated.size(), 1u);
}

// Seen as a ByteArray, a buffer would show its spare capacity as content
// (CAFE in a capacity of 8 appended to 0020 gave 0020CAFE000000000000) and
// ByteArray::clear would bypass the used size; only the used bytes go out.
TEST(ByteBuffer, HandsOutOnlyItsUsedBytes)
{
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's argument.
    EXPECT_FALSE((std::is_convertible_v<ByteBuffer&, ByteArray&>));
    EXPECT_FALSE((std::is_convertible_v<const ByteBuffer&, const ByteArray&>));

    ByteBuffer buffer(8, false);
    buffer.append(hex("CAFE"));
    ByteArray joined = hex("0020");
    joined.append(buffer.content());
    EXPECT_EQ(joined, hex("0020CAFE"));
    EXPECT_EQ(buffer.capacity(), 8u); // content() leaves the buffer as it was

    // The second constructor argument marks the buffer itself, so plain bytes come out sensitive.
    ByteBuffer secret(8, true);
    secret.append(hex("0102"));
    EXPECT_TRUE(secret.content().isSensitive());
    secret.clear();
    EXPECT_EQ(secret.content(), ByteArray("", 0));
}

TEST(CardResponse, StatusWordAndData)
{
    // One byte is too short for a status word: it reads as 0, and hasStatusWord() tells that apart
    // from a real one.
    const unsigned char one[] = {0x90};
    CardResponse single(one, 1, 0);
    EXPECT_EQ(single.getStatusWord(), 0);
    EXPECT_FALSE(single.hasStatusWord());
    EXPECT_TRUE(single.getData().empty());

    CardResponse bare(hex("6F00"), 1);
    EXPECT_EQ(bare.getStatusWord(), 0x6F00);
    EXPECT_EQ(bare.getSW1(), 0x6F);
    EXPECT_TRUE(bare.getData().empty());
    EXPECT_TRUE(bare.isFromTerminal());

    // The last two bytes are the status word, 9000, and what stands before them is data.
    CardResponse full(hex("AABB9000"), 0);
    EXPECT_EQ(full.getData(), hex("AABB"));
    EXPECT_EQ(full.getSW2(), 0x00);
}

TEST(CardResponse, RefusesAnswersLongerThan65535Bytes)
{
    const ByteArray tooLong(65536, 0x90);
    EXPECT_THROW(CardResponse(tooLong, 0), ParameterException);
    EXPECT_THROW(CardResponse(tooLong.get(), tooLong.size(), 0), ParameterException);
    // The longest accepted answer leaves 65535 - 2 = 65533 bytes of data.
    const ByteArray longest(65535, 0x90);
    EXPECT_EQ(CardResponse(longest, 0).getData().size(), 65533u);
}
