/*
 * Checks how a GuiString appears in a log: the message key in parentheses before the text, no key
 * for plain or FROM_STRING texts, and only a length once asSecret has marked it.
 */
#include "Dialog/GuiString.h"
#include "Dialog/MessageCatalogue.h"

#include <gtest/gtest.h>

using namespace ZeroradaRudazazUdozar;

namespace {

TEST(GuiString, LogForm)
{
    EXPECT_EQ(GuiString("Retry", MsgId::ButtonTextRetry).toLogString(), "(ButtonTextRetry): Retry");
    EXPECT_EQ(GuiString("", MsgId::ButtonTextRetry).toLogString(), "(ButtonTextRetry): ");
    EXPECT_EQ(GuiString("literal", MsgId::FROM_STRING).toLogString(), "literal");
    EXPECT_EQ(GuiString("plain").toLogString(), "plain");
    EXPECT_EQ(GuiString().toLogString(), "");
}

TEST(GuiString, ASecretTextIsTracedByItsLength)
{
    const GuiString secret = GuiString("TAN: 1234567", MsgId::ButtonTextRetry).asSecret();
    EXPECT_TRUE(secret.isSecret());
    EXPECT_EQ(secret.getText(), "TAN: 1234567");
    // The length covers the whole text, label included: 5 for "TAN: " plus 7 digits.
    EXPECT_EQ(secret.toLogString(), "(ButtonTextRetry): (hidden, 12 characters)");
    EXPECT_EQ(GuiString("1234567").asSecret().toLogString(), "(hidden, 7 characters)");
    EXPECT_FALSE(GuiString("1234567").isSecret());
}

} // namespace
