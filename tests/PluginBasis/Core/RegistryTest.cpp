/*
 * Writes a settings file for the machine hive into a sandbox and reads its values back as byte
 * arrays through the fixture's helper. Each value is compared with a literal and with what
 * readRegistryString gives for an empty default, so the two readers cannot drift apart unnoticed.
 */
#include "Core/Registry.h"

#include "support/SettingsSandbox.h"

#include <gtest/gtest.h>

#include <string>

using namespace ZeroradaRudazazUdozar;

namespace {

constexpr const char* kProduct = "Software\\Quenor\\Zantrel-Sign";

class RegistrySecret : public testing::Test {
protected:
    SecurityApi::ByteArray secret(const std::string& name) const
    {
        return readRegistrySecret(Platform::SettingsHive::LocalMachine, kProduct, name);
    }

    ZsTest::SettingsSandbox settings;
};

// The value as UTF-8 bytes, in a sensitive array, where readRegistryString
// finds one; empty (and sensitive) where it gives its default.
TEST_F(RegistrySecret, GivesTheTextAsUtf8InASensitiveArray)
{
    std::string file = "[";
    file += kProduct;
    // "%00" stands for a zero byte, and the text read ends before it: "ab%00cd" gives "ab".
    // Expandable and Blob carry a number after the colon and read as empty, just like the name
    // that is not in the file.
    file += "]\n"
            "Plain=12345678\n"
            "Umlauts=J\xC3\xBCrgen \xE2\x82\xAC \xF0\x9D\x84\x9E\n"
            "Empty=\n"
            "Cut=ab%00cd\n"
            "Expandable:2=%HOME%25\n"
            "Blob:3=%01%02\n"
            "[Software\\Other]\n"
            "Plain=other\n";
    settings.writeMachineFile(file);
    struct Case {
        const char* name;
        std::string expected;
    };
    for (const Case& c :
         {Case{"Plain", "12345678"}, Case{"Umlauts", "J\xC3\xBCrgen \xE2\x82\xAC \xF0\x9D\x84\x9E"},
          Case{"Empty", ""}, Case{"Cut", "ab"}, Case{"Expandable", ""}, Case{"Blob", ""},
          Case{"Missing", ""}}) {
        const SecurityApi::ByteArray value = secret(c.name);
        EXPECT_TRUE(value.isSensitive()) << c.name;
        EXPECT_EQ(value.toStdString(), c.expected) << c.name;
        EXPECT_EQ(value.toStdString(),
                  readRegistryString(Platform::SettingsHive::LocalMachine, kProduct, c.name, ""))
            << c.name;
    }
    // An absent key gives an empty array too, with no exception and no fallback to the "Plain" of
    // another key.
    EXPECT_TRUE(
        readRegistrySecret(Platform::SettingsHive::LocalMachine, "Software\\Missing", "Plain")
            .empty());
}

} // namespace
