/*
 * Pins down the growth rule, removal and copying of the growable array, the null results of
 * reallocate, and how several SepaParseExceptions merge into one. The last part relies on the
 * array too, because a combined exception is built from an array of exceptions and carries that
 * list with it.
 */
#include "base/PaymorphArray.h"
#include "base/Allocation.h"
#include "base/PaymorphString.h"
#include "base/SepaParseException.h"

#include <gtest/gtest.h>

using namespace Paymorph;

TEST(PaymorphArray, GrowsToTwiceTheCountPlusOne)
{
    PaymorphArray<int32_t> a;
    for (int32_t i = 0; i < 3; ++i) {
        a.add(i);
    }
    EXPECT_EQ(a.getCapacity(), 4);
    // Four elements would fit in the capacity of 4, but growth comes as soon as the new count
    // reaches it: 2 * (3 + 1) = 8.
    a.add(3);
    EXPECT_EQ(a.getCapacity(), 8);
    EXPECT_EQ(a.get(3), 3);
}

TEST(PaymorphArray, RemoveAtMovesTheFollowingElementsDown)
{
    PaymorphArray<PaymorphString> a;
    for (const char* s : {"a", "b", "c", "d"}) {
        a.add(PaymorphString(s));
    }
    a.removeAt(1);
    ASSERT_EQ(a.getCount(), 3);
    EXPECT_STREQ(a[0].c_str(), "a");
    EXPECT_STREQ(a[1].c_str(), "c");
    EXPECT_STREQ(a[2].c_str(), "d");
    // Clearing the source afterwards must not reach the copy, which needs its own count and
    // elements.
    PaymorphArray<PaymorphString> copy(a);
    a.clear();
    EXPECT_EQ(a.getCount(), 0);
    EXPECT_EQ(copy.getCount(), 3);
}

TEST(PaymorphArray, ReallocateOfNothingToNothingIsNull)
{
    EXPECT_EQ(reallocate(nullptr, 0), nullptr);
    void* block = reallocate(nullptr, 16);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reallocate(block, 0), nullptr); // frees
}

TEST(SepaParseException, CombinedMessageNamesEveryVariant)
{
    PaymorphArray<SepaParseException> errors;
    errors.add(SepaParseException(VARIANT_ZKA006, "A", "/Document"));
    errors.add(SepaParseException(VARIANT_ZKA005, "B"));
    // 11 has no variant name, so its line shows a question mark.
    errors.add(SepaParseException(static_cast<SepaVariant>(11), "C"));
    const SepaParseException combined(errors);
    EXPECT_STREQ(combined.getMessage().c_str(), "Error parsing SepaDocument::VARIANT_ZKA006: A\n"
                                                "Error parsing SepaDocument::VARIANT_ZKA005: B\n"
                                                "Error parsing SepaDocument::?: C");
    // Variant and path come from the first error in the list.
    EXPECT_EQ(combined.getVariant(), VARIANT_ZKA006);
    EXPECT_STREQ(combined.getPath().c_str(), "/Document");
    EXPECT_EQ(combined.getErrors().getCount(), 3);

    SepaParseException copy(combined);
    // The copy needs a list of its own, or this removal would shrink the combined exception too.
    copy.getErrors().removeAt(0);
    EXPECT_EQ(combined.getErrors().getCount(), 3);

    // The braces matter: with parentheses this line would declare a function.
    const SepaParseException empty{PaymorphArray<SepaParseException>()};
    EXPECT_STREQ(empty.getMessage().c_str(), "");
    EXPECT_EQ(empty.getVariant(), VARIANT_UNKNOWN);
}
