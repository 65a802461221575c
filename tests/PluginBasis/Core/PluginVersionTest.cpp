/*
 * Checks the plug-in's version against required versions and the layout of its build date.
 */
#include "Core/PluginVersion.h"
#include "Core/Tools.h"

#include <gtest/gtest.h>

using namespace ZeroradaRudazazUdozar;

TEST(PluginVersion, VersionAndBuildDate)
{
    EXPECT_EQ(kPluginVersion, "3.1.19.0");
    EXPECT_FALSE(Tools::isVersionInsufficient(kPluginVersion));
    EXPECT_TRUE(Tools::isVersionInsufficient("3.1.19.1"));

    const std::string date(pluginBuildDate());
    EXPECT_TRUE(Tools::regexMatch("20[0-9]{2}-(0[1-9]|1[0-2])-(0[1-9]|[12][0-9]|3[01]) "
                                  "([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]",
                                  date))
        << date;
}
