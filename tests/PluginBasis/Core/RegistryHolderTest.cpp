/*
 * Checks how settings are written, read and validated, first through the free functions for
 * registry strings and then through the getters and setters of RegistryHolder. The sandbox
 * provides the stores: values of the current user are written through the code under test or raw
 * by setRaw(), while machine values are put into a file, since writes to the machine have no
 * effect. Several getters look at the user first and then at the machine.
 */
#include "Core/RegistryHolder.h"
#include "Core/Registry.h"

#include "platform/TextConversion.h"
#include "support/SettingsSandbox.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ZeroradaRudazazUdozar;
using Platform::SettingsHive;

namespace {

class Holder : public RegistryHolder {};

const std::string kProduct(RegistryHolder::ProductKey);
const std::string kDdbac(RegistryHolder::DdbacKey);

// Stores raw UTF-16 data of any type under the current user.
void setRaw(const std::string& key, std::u16string_view name, uint32_t type,
            std::u16string_view data)
{
    // A failed ASSERT in this helper leaves only the helper; the calling test is marked as failed
    // but goes on.
    Platform::SettingsKey open;
    ASSERT_EQ(Platform::createSettingsKey(SettingsHive::CurrentUser, Platform::utf8ToUtf16(key),
                                          Platform::SettingsKeyAllAccess, open, nullptr),
              Platform::SettingsSuccess);
    // The size is given in bytes, two for each UTF-16 unit, and no terminator is added: four units
    // are stored as 8 bytes.
    ASSERT_EQ(Platform::setSettingsValue(open, name, type, data.data(),
                                         static_cast<uint32_t>(data.size() * 2)),
              Platform::SettingsSuccess);
}

class Registry : public ::testing::Test {
protected:
    ZsTest::SettingsSandbox sandbox;
    Holder holder;
};

} // namespace

TEST_F(Registry, WrittenTextReadsBackExactly)
{
    EXPECT_EQ(readRegistryString(SettingsHive::CurrentUser, kProduct, "RdhDiskPath", "default"),
              "default");
    // The path contains letters that take two bytes in UTF-8, so a faulty conversion in either
    // direction would show.
    const std::string text = "/home/j\xC3\xBCrgen/Schl\xC3\xBCssel/bank-V0001.key";
    writeRegistryString(SettingsHive::CurrentUser, kProduct, "RdhDiskPath", text);
    EXPECT_EQ(readRegistryString(SettingsHive::CurrentUser, kProduct, "RdhDiskPath", "default"),
              text);

    // The lengths are explicit because a view made from the bare literal would end at the first
    // NUL and lose what these two values are about.
    setRaw(kProduct, u"WithNul", Platform::SettingsTypeString, std::u16string_view(u"abc\0", 4));
    setRaw(kProduct, u"Inner", Platform::SettingsTypeString, std::u16string_view(u"ab\0cd", 5));
    setRaw(kProduct, u"Expand", Platform::SettingsTypeExpandString, u"%HOME%");
    setRaw(kProduct, u"Empty", Platform::SettingsTypeString, u"");
    // Reading stops at the first NUL, wherever it stands. A value of the expandable type counts as
    // absent and gives the default, whereas a stored empty text is returned as it is.
    EXPECT_EQ(readRegistryString(SettingsHive::CurrentUser, kProduct, "WithNul", "d"), "abc");
    EXPECT_EQ(readRegistryString(SettingsHive::CurrentUser, kProduct, "Inner", "d"), "ab");
    EXPECT_EQ(readRegistryString(SettingsHive::CurrentUser, kProduct, "Expand", "d"), "d");
    EXPECT_EQ(readRegistryString(SettingsHive::CurrentUser, kProduct, "Empty", "d"), "");
}

TEST_F(Registry, WritesToTheMachineAreSilentlyDropped)
{
    writeRegistryString(SettingsHive::LocalMachine, kProduct, "X", "y");
    EXPECT_EQ(readRegistryString(SettingsHive::LocalMachine, kProduct, "X", "none"), "none");
    // Not even an empty machine file may be left behind by the dropped write.
    EXPECT_FALSE(std::filesystem::exists(sandbox.machineFile()));
}

TEST_F(Registry, ProductValuesAreTrimmed)
{
    struct Case {
        const char* name;
        std::function<std::string()> get;
    } cases[] = {
        {"TraceFile", [&] { return holder.getTraceFile(); }},
        {"RdhDiskPath", [&] { return holder.getRdhDiskPath(); }},
        {"Pkcs12DiskPath", [&] { return holder.getPkcs12DiskPath(); }},
        {"LastCardReader", [&] { return holder.getLastCardReader(); }},
        {"CardReaderMode", [&] { return holder.getCardReaderMode(); }},
    };
    // Each value is read three times: unset, as blanks only, and with blanks around the text. The
    // space inside "TraceFile value" must survive the trimming.
    for (const Case& c : cases) {
        EXPECT_EQ(c.get(), "") << c.name;
        writeRegistryString(SettingsHive::CurrentUser, kProduct, c.name, " \t\r\n");
        EXPECT_EQ(c.get(), "") << c.name;
        writeRegistryString(SettingsHive::CurrentUser, kProduct, c.name,
                            std::string("\n ") + c.name + " value\t");
        EXPECT_EQ(c.get(), std::string(c.name) + " value");
    }
}

TEST_F(Registry, SettersCreateTheProductKey)
{
    holder.setRdhDiskPath("/keys/a.key");
    holder.setPkcs12DiskPath("/keys/b.p12");
    holder.setLastCardReader("Reader 1");
    EXPECT_EQ(holder.getRdhDiskPath(), "/keys/a.key");
    EXPECT_EQ(holder.getPkcs12DiskPath(), "/keys/b.p12");
    EXPECT_EQ(holder.getLastCardReader(), "Reader 1");
    // Setting an empty text replaces the earlier name instead of being ignored.
    holder.setLastCardReader("");
    EXPECT_EQ(holder.getLastCardReader(), "");
}

TEST_F(Registry, CtApiLibraryNames)
{
    // A name must end in ".so" in upper or lower case, and be either bare or an absolute path.
    // Relative paths are refused, and so is anything after the ending, even a single space.
    struct Case {
        const char* name;
        bool accepted;
    } cases[] = {
        {"libctapi.so", true},
        {"LIBCTAPI.SO", true},
        {"/usr/lib/x86_64-linux-gnu/libctapi.so", true},
        {".so", true},
        {"lib/libctapi.so", false},
        {"./libctapi.so", false},
        {"..\\libctapi.so", false},
        {"libctapi.so.1", false},
        {"libctapi.so ", false},
        {"ctapi.dll", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RegistryHolder::isDllFileName(c.name), c.accepted) << c.name;
    }
}

TEST_F(Registry, CardTerminalIdTriesUserThenMachine)
{
    EXPECT_EQ(holder.getCardTerminalId(), "");
    // The user's name does not end in ".so" and is refused, so the machine's value is used.
    writeRegistryString(SettingsHive::CurrentUser, kDdbac, "CardTerminalID", "ctapi.dll");
    sandbox.writeMachineFile("[Software\\DataDesign\\DDBAC]\nCardTerminalID = libctmachine.so\n");
    EXPECT_EQ(holder.getCardTerminalId(), "libctmachine.so");
    // Trimmed before it is checked, otherwise the trailing line break would make it invalid.
    writeRegistryString(SettingsHive::CurrentUser, kDdbac, "CardTerminalID", " libctuser.so\n");
    EXPECT_EQ(holder.getCardTerminalId(), "libctuser.so");
    // Now the user's value is empty and the machine's is a relative path, so neither is accepted
    // and the result is empty.
    sandbox.writeMachineFile("[Software\\DataDesign\\DDBAC]\nCardTerminalID=sub/libct.so\n");
    writeRegistryString(SettingsHive::CurrentUser, kDdbac, "CardTerminalID", "");
    EXPECT_EQ(holder.getCardTerminalId(), "");
}

TEST_F(Registry, CardTerminalParameterIsANonNegativeNumber)
{
    // The user's value wins if it is made of digits and fits into 32 bits with sign, so at most
    // 2147483647. Otherwise the machine's value is tried by the same rule, and -1 means that
    // neither is usable. "4a" with 7 on the machine gives 7, while a user value of 0 is valid and
    // is kept.
    struct Case {
        const char* user;
        const char* machine;
        int32_t expected;
    } cases[] = {
        {" 42 \t", "7", 42},
        {"4a", "7", 7},
        {"-1", "x", -1},
        {"", "", -1},
        {"0", "7", 0},
        {"2147483647", "7", 2147483647},
        {"2147483648", "7", 7}, // does not fit: the machine's value is tried
        {"99999999999999999999", "", -1},
    };
    // Both places are written for every case, so no value from the case before can take part.
    for (const Case& c : cases) {
        writeRegistryString(SettingsHive::CurrentUser, kDdbac, "CardTerminalParameter", c.user);
        sandbox.writeMachineFile(
            std::string("[Software\\DataDesign\\DDBAC]\nCardTerminalParameter=") + c.machine +
            "\n");
        EXPECT_EQ(holder.getCardTerminalParameter(), c.expected) << c.user << " / " << c.machine;
    }
    // A sign is refused even when it is a plus, while leading zeros are allowed.
    EXPECT_FALSE(RegistryHolder::isNonNegativeNumber(""));
    EXPECT_FALSE(RegistryHolder::isNonNegativeNumber("+1"));
    EXPECT_TRUE(RegistryHolder::isNonNegativeNumber("007"));
}
