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

} // namespace
