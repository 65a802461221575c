/*
 * Checks the byte string class from its empty forms through copying, appending and growth to the
 * refusal of oversized input. Two rules run through the cases: capacity is kept apart from length,
 * so shortening leaves the block alone, and a write to one string must not show in a copy of it.
 * The growth cases fix exact capacities, so a change to the allocation policy has to be matched
 * here.
 */
#include "base/PaymorphString.h"

#include "base/OutOfMemoryException.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

using Paymorph::PaymorphString;

TEST(PaymorphString, EmptyFormsAreAllTheEmptyString)
{
    const PaymorphString forms[] = {PaymorphString(), PaymorphString(""),
                                    PaymorphString::create("abc", 0)};
    for (const PaymorphString& s : forms) {
        EXPECT_EQ(s.length(), 0);
        EXPECT_STREQ(s.c_str(), "");
        EXPECT_TRUE(s.equals(""));
        EXPECT_TRUE(s.equals(PaymorphString()));
        EXPECT_EQ(s.capacity(), 0);
    }
}

TEST(PaymorphString, AppendingToASharedStringLeavesTheCopyUnchanged)
{
    PaymorphString original("xyz");
    PaymorphString copy(original);
    // Both strings may refer to the same bytes at this point, so the append has to detach from
    // them first.
    original.append("abc");
    EXPECT_STREQ(original.c_str(), "xyzabc");
    EXPECT_STREQ(copy.c_str(), "xyz");

    PaymorphString assigned;
    assigned = copy;
    assigned.appendChar('!');
    EXPECT_STREQ(copy.c_str(), "xyz");
    EXPECT_STREQ(assigned.c_str(), "xyz!");
}

TEST(PaymorphString, AppendingOneByteAtATimeDoublesTheLengthThatTriggeredGrowth)
{
    PaymorphString s;
    std::string capacities;
    int32_t last = -1;
    // The first byte gets a block of exactly 1. Later growth doubles the new length: 2 gives 4, 5
    // gives 10, 11 gives 22. The 23rd byte no longer fits in 22 and gives 46, so the loop ends
    // right on a growth step.
    for (int i = 0; i < 23; ++i) {
        s.appendChar('a');
        if (s.capacity() != last) {
            last = s.capacity();
            capacities += std::to_string(last) + " ";
        }
    }
    EXPECT_EQ(capacities, "1 4 10 22 46 ");
    EXPECT_EQ(s.length(), 23);
}

TEST(PaymorphString, GrowthTurnsLinearAtFiveMillionBytes)
{
    struct Case {
        int32_t length;
        int32_t capacity;
    };
    // Below 5000000 the new length is doubled; above it 5000000 is added, so 6000000 gives
    // 11000000 and not 12000000. At 5000000 both rules agree.
    const Case cases[] = {{4999999, 9999998}, {5000000, 10000000}, {6000000, 11000000}};
    for (const Case& c : cases) {
        PaymorphString s;
        // An empty string allocates just what is asked, as the fresh string below shows, so a
        // block must exist before the growth rule applies.
        s.resize(10); // a block of exactly 10 bytes
        ASSERT_EQ(s.capacity(), 10);
        s.resize(c.length);
        EXPECT_EQ(s.capacity(), c.capacity) << c.length;
        EXPECT_EQ(s.length(), c.length);
    }
    PaymorphString fresh;
    fresh.resize(123);
    EXPECT_EQ(fresh.capacity(), 123);
}

TEST(PaymorphString, ShorteningKeepsTheCapacityAndTerminates)
{
    PaymorphString s("abcdef");
    s.setLength(2);
    EXPECT_EQ(s.capacity(), 6);
    EXPECT_STREQ(s.c_str(), "ab");
}

TEST(PaymorphString, NumberAppendsUseThePlainDecimalForms)
{
    PaymorphString s;
    s.appendInt(-5)
        .appendChar(' ')
        .appendUnsigned(4294967295u)
        .appendChar(' ')
        .appendInt64(12345678901234LL);
    EXPECT_STREQ(s.c_str(), "-5 4294967295 12345678901234");
}

TEST(PaymorphString, HoldsArbitraryBytesAndAppendsItself)
{
    const char raw[] = {'a', '\0', 'b'};
    PaymorphString s = PaymorphString::create(raw, 3);
    EXPECT_EQ(s.length(), 3);
    EXPECT_FALSE(s.equals("a"));
    // Source and target are the same object, so the bytes to copy must survive a reallocation of
    // the target.
    s.append(s);
    EXPECT_EQ(s.view(), std::string_view("a\0ba\0b", 6));
}

// Lengths are 32-bit: a range of 2 GiB or more is refused, not cut to the
// bytes that a cast happens to leave (2^32 + 3 would become 3, 2^31 a
// negative length and so the empty string). Nothing is read from the bytes.
TEST(PaymorphString, RefusesRangesLongerThanALengthCanSay)
{
    const char bytes[] = "abc";
    const size_t sizes[] = {size_t{1} << 31, (size_t{1} << 32) + 3, SIZE_MAX};
    for (size_t size : sizes) {
        const std::string_view range(bytes, size);
        EXPECT_THROW(PaymorphString::create(range), Paymorph::OutOfMemoryException) << size;

        PaymorphString s("xyz");
        EXPECT_THROW(s.append(range), Paymorph::OutOfMemoryException) << size;
        EXPECT_STREQ(s.c_str(), "xyz");
    }
    // This length fits by itself, but 1 + INT32_MAX does not, so the sum needs a check too. The
    // first append has already taken effect, hence the x below.
    const std::string_view largest(bytes, INT32_MAX);
    PaymorphString s;
    EXPECT_THROW(s.append("x").append(largest), Paymorph::OutOfMemoryException);
    EXPECT_STREQ(s.c_str(), "x");
}
