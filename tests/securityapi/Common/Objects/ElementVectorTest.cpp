/*
 * Checks a list with positional access: positions from the count upwards are refused with a
 * ParameterException carrying a fixed catalogue text, and replacing works by value.
 */
#include "Common/Objects/ElementVector.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Messages/Messages.h"
#include "support/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <string>

using namespace SecurityApi;
using ZsTest::messageOf;

TEST(ElementVector, PositionsAtOrBeyondTheCountAreOutOfBounds)
{
    ElementVector<std::string> list;
    const std::string outOfBounds = formatMessage(MessageId::ElementOutBounds);
    EXPECT_EQ(messageOf<ParameterException>([&] { (void)list.at(0); }), outOfBounds);
    list.append("a");
    list.append("b");
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.at(1), "b");
    EXPECT_EQ(messageOf<ParameterException>([&] { (void)list.at(2); }), outOfBounds);
    // Storing at the count does not extend the list; only append does.
    EXPECT_EQ(messageOf<ParameterException>([&] { list.store(2, "c"); }), outOfBounds);
    EXPECT_EQ(messageOf<ParameterException>([&] { list.remove(2); }), outOfBounds);
    list.store(0, "c");
    list.remove(1);
    // The refused calls changed nothing: "a", "b" became "c", "b" by the store, and removing
    // position 1 left "c".
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.at(0), "c");
}

TEST(ElementVector, ReplaceTakesTheFirstEqualElement)
{
    ElementVector<std::string> list;
    list.append("x");
    list.append("y");
    list.append("y");
    list.replace("y", "z");
    // Only the first "y" changes; the equal one behind it stays.
    EXPECT_EQ(list.at(1), "z");
    EXPECT_EQ(list.at(2), "y");
    EXPECT_EQ(messageOf<ParameterException>([&] { list.replace("q", "r"); }),
              formatMessage(MessageId::ElementMissing));
}
