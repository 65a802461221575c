#include "Core/LawnVariable.h"

#include "support/ScopedEnvironment.h"
#include "support/SettingsSandbox.h"

#include <gtest/gtest.h>

using namespace ZeroradaRudazazUdozar;

namespace {

TEST(LawnVariable, GivesTheLibraryAndLogsItOnlyWhenSet)
{
    const ZsTest::SettingsSandbox settings;
    const auto logger = SecurityApi::makeHeapObject<Logger>();
    {
        const ZsTest::ScopedEnvironment unset("ZANTREL_SIGN_LAWN", std::nullopt);
        EXPECT_EQ(getLawnVariable(logger), "");
        EXPECT_EQ(logger->getTraceText().find("ZANTREL_SIGN_LAWN"), std::string::npos);
    }
    const ZsTest::ScopedEnvironment set("ZANTREL_SIGN_LAWN", "/opt/pcsc/libpcsclite.so.1");
    EXPECT_EQ(getLawnVariable(nullptr), "/opt/pcsc/libpcsclite.so.1");
    EXPECT_EQ(getLawnVariable(logger), "/opt/pcsc/libpcsclite.so.1");
    EXPECT_NE(logger->getTraceText().find("ZANTREL_SIGN_LAWN=/opt/pcsc/libpcsclite.so.1"),
              std::string::npos);
}

} // namespace
