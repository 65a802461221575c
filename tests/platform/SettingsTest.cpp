/*
 * Checks the settings store through its registry-like calls, working on real files in a sandbox
 * folder. A test opens or creates a key with certain access rights, sets, queries or deletes
 * through it, and then judges the outcome by status codes, by a fresh query or by the file itself.
 * The user hive is read and written, while the machine hive may only be read. Much of the checking
 * concerns the file: its mode, its replacement as a whole, damaged or unreadable content, and
 * several threads writing at once.
 */
#include "platform/Settings.h"
#include "platform/SettingsKeyDeletion.h"

#include "support/SettingsSandbox.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <sys/stat.h>

using namespace Platform;
using ZsTest::ScopedEnvironment;
namespace fs = std::filesystem;

using ZsTest::readTestFile;

namespace {

// The folder has to exist first, as a stream does not create it. The stream is a temporary, so the
// text is written out and the file closed before the function returns.
void writeText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Opens the key anew on every call, so the answer does not depend on a handle the test still
// holds. The value is queried twice: with no buffer to learn its size in bytes, then into a text
// of half as many code units. The two markers let a test tell a missing key from a missing value.
std::u16string queryString(SettingsHive hive, std::u16string_view key, std::u16string_view name)
{
    SettingsKey open;
    if (openSettingsKey(hive, key, SettingsKeyQueryValue, open) != SettingsSuccess) {
        return u"<no key>";
    }
    uint32_t size = 0;
    uint32_t type = 0;
    if (querySettingsValue(open, name, &type, nullptr, &size) != SettingsSuccess) {
        return u"<no value>";
    }
    std::u16string text(size / 2, u'\0');
    EXPECT_EQ(querySettingsValue(open, name, &type, text.data(), &size), SettingsSuccess);
    return text;
}

// The size is given in bytes and leaves out any terminating null: u"y" is stored as 2 bytes. Nulls
// inside the text are counted like other characters.
int32_t setString(const SettingsKey& key, std::u16string_view name, std::u16string_view text,
                  uint32_t type = SettingsTypeString)
{
    return setSettingsValue(key, name, type, text.data(), static_cast<uint32_t>(text.size() * 2));
}

// GoogleTest builds a new fixture for each test, so no test sees the files of another. The sandbox
// has to stay the first member, because the two paths are initialised from it.
class Settings : public ::testing::Test {
protected:
    ZsTest::SettingsSandbox sandbox;
    const fs::path& userFile = sandbox.userFile();
    const fs::path& machineFile = sandbox.machineFile();
};

const std::u16string kProduct = u"Software\\Quenor\\Zantrel-Sign";

} // namespace

TEST_F(Settings, RoundTripThroughTheUserFile)
{
    SettingsKey key;
    EXPECT_EQ(openSettingsKey(SettingsHive::CurrentUser, kProduct, SettingsKeyRead, key),
              SettingsNotFound);
    EXPECT_FALSE(key.isOpen());

    uint32_t disposition = 0;
    ASSERT_EQ(createSettingsKey(SettingsHive::CurrentUser, kProduct, SettingsKeyAllAccess, key,
                                &disposition),
              SettingsSuccess);
    EXPECT_EQ(disposition, SettingsCreatedNewKey);
    // Folders the store had to create are private, and so is the file.
    struct stat status {};
    // Only the permission bits are compared, as st_mode holds the file type as well.
    ASSERT_EQ(::stat(userFile.parent_path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(userFile.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(setString(key, u"RdhDiskPath", u"/home/anna/bank-V0001.key"), SettingsSuccess);
    // The length keeps the null in the text; the query below must return both code units and not
    // stop at the null.
    EXPECT_EQ(setString(key, u"WithNul", std::u16string_view(u"x\0", 2)), SettingsSuccess);

    // Key and value names are found whatever their case.
    EXPECT_EQ(
        queryString(SettingsHive::CurrentUser, u"software\\quenor\\zantrel-sign", u"rdhdiskpath"),
        u"/home/anna/bank-V0001.key");
    EXPECT_EQ(queryString(SettingsHive::CurrentUser, kProduct, u"WithNul"),
              std::u16string(u"x\0", 2));
    EXPECT_EQ(queryString(SettingsHive::LocalMachine, kProduct, u"RdhDiskPath"), u"<no key>");

    // This key was never created by name. It exists because it is a parent of the product key, so
    // creating it reports an existing one.
    ASSERT_EQ(createSettingsKey(SettingsHive::CurrentUser, u"Software", SettingsKeyAllAccess, key,
                                &disposition),
              SettingsSuccess);
    EXPECT_EQ(disposition, SettingsOpenedExistingKey);
    // The file keeps the spelling the value was set with, and a plain string is written without a
    // type number.
    EXPECT_NE(readTestFile(userFile).find("RdhDiskPath=/home/anna/bank-V0001.key\n"),
              std::string::npos);
}

TEST_F(Settings, QueryFollowsTheRegistryContract)
{
    SettingsKey key;
    ASSERT_EQ(
        createSettingsKey(SettingsHive::CurrentUser, kProduct, SettingsKeyAllAccess, key, nullptr),
        SettingsSuccess);
    ASSERT_EQ(setString(key, u"Expand", u"%HOME%", SettingsTypeExpandString), SettingsSuccess);

    uint32_t type = 0;
    uint32_t size = 0;
    // Without a buffer the query still succeeds and reports type and size. The text comes back
    // unexpanded: %HOME% has 6 code units, hence 12 bytes.
    EXPECT_EQ(querySettingsValue(key, u"Expand", &type, nullptr, &size), SettingsSuccess);
    EXPECT_EQ(type, SettingsTypeExpandString);
    EXPECT_EQ(size, 12u);

    char16_t small[3] = {};
    // The buffer holds 3 code units, 6 bytes, which is too little for 12. The call then replaces
    // the size with the one needed, so a caller can try again.
    size = sizeof small;
    EXPECT_EQ(querySettingsValue(key, u"Expand", &type, small, &size), SettingsMoreData);
    EXPECT_EQ(size, 12u);
    // A buffer without a size is refused, since the call could not know how much fits.
    EXPECT_EQ(querySettingsValue(key, u"Expand", &type, small, nullptr), SettingsInvalidParameter);
    EXPECT_EQ(querySettingsValue(key, u"Missing", &type, nullptr, &size), SettingsNotFound);
    EXPECT_EQ(querySettingsValue(SettingsKey(), u"Expand", &type, nullptr, &size),
              SettingsInvalidHandle);

    // What a handle may do depends on the rights it was opened with, in both directions: one
    // opened for querying cannot set, and one opened for setting cannot query.
    SettingsKey readOnly;
    ASSERT_EQ(openSettingsKey(SettingsHive::CurrentUser, kProduct, SettingsKeyQueryValue, readOnly),
              SettingsSuccess);
    EXPECT_EQ(setString(readOnly, u"X", u"y"), SettingsAccessDenied);
    SettingsKey writeOnly;
    ASSERT_EQ(openSettingsKey(SettingsHive::CurrentUser, kProduct, SettingsKeySetValue, writeOnly),
              SettingsSuccess);
    EXPECT_EQ(querySettingsValue(writeOnly, u"Expand", &type, nullptr, &size),
              SettingsAccessDenied);
}

TEST_F(Settings, MachineHiveIsOnlyRead)
{
    const std::string machineText = "[Software\\DataDesign\\DDBAC]\nCardTerminalID=libct.so\n";
    writeText(machineFile, machineText);

    // The two hives are not merged: a value of the machine file is found there and nowhere in the
    // user hive.
    EXPECT_EQ(
        queryString(SettingsHive::LocalMachine, u"Software\\DataDesign\\DDBAC", u"CardTerminalID"),
        u"libct.so");
    EXPECT_EQ(
        queryString(SettingsHive::CurrentUser, u"Software\\DataDesign\\DDBAC", u"CardTerminalID"),
        u"<no key>");

    SettingsKey key;
    // Asking for write access fails at the opening already, even for a key that exists. A handle
    // opened for reading is turned away later, when it tries to set a value.
    EXPECT_EQ(openSettingsKey(SettingsHive::LocalMachine, u"Software", SettingsKeyAllAccess, key),
              SettingsAccessDenied);
    EXPECT_EQ(createSettingsKey(SettingsHive::LocalMachine, u"Software\\New", SettingsKeyAllAccess,
                                key, nullptr),
              SettingsAccessDenied);
    ASSERT_EQ(openSettingsKey(SettingsHive::LocalMachine, u"Software", SettingsKeyRead, key),
              SettingsSuccess);
    EXPECT_EQ(setString(key, u"X", u"y"), SettingsAccessDenied);
    EXPECT_EQ(readTestFile(machineFile), machineText);
}

TEST_F(Settings, UserFileIsPrivateAndReplacedWhole)
{
    // The file starts out readable by everyone, so the mode found after the update must come from
    // the store.
    writeText(userFile, "[Software]\nOld=1\n");
    ::chmod(userFile.c_str(), 0644);
    // Holding the old file open keeps its inode from being reused.
    std::ifstream oldFile(userFile, std::ios::binary);
    struct stat before {};
    ASSERT_EQ(::stat(userFile.c_str(), &before), 0);

    SettingsKey key;
    ASSERT_EQ(createSettingsKey(SettingsHive::CurrentUser, u"Software", SettingsKeyAllAccess, key,
                                nullptr),
              SettingsSuccess);
    // The store has to carry the old value over into the new file; the query for Old below checks
    // that.
    ASSERT_EQ(setString(key, u"New", u"2"), SettingsSuccess);

    struct stat after {};
    ASSERT_EQ(::stat(userFile.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 0777, 0600u);
    EXPECT_NE(after.st_ino, before.st_ino); // a new file took the old one's place
    std::ostringstream oldContent;
    oldContent << oldFile.rdbuf();
    EXPECT_EQ(oldContent.str(), "[Software]\nOld=1\n"); // ... and the old one was not touched
    EXPECT_EQ(queryString(SettingsHive::CurrentUser, u"Software", u"Old"), u"1");
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(userFile.parent_path())) {
        files.push_back(entry.path());
    }
    EXPECT_EQ(files, std::vector<fs::path>{userFile}); // no temporary file left behind
}

// Creating a key that is there and setting a value to what it holds change
// nothing: the file stays as it was, the same file with its comments.
TEST_F(Settings, UpdatesThatChangeNothingLeaveTheFileAlone)
{
    // The comment line serves as a marker: it survives only as long as the file is not written
    // anew.
    const std::string saved = "# kept\n[Software\\Quenor\\Zantrel-Sign]\nRdhDiskPath=/k/a.key\n";
    writeText(userFile, saved);
    struct stat before {};
    ASSERT_EQ(::stat(userFile.c_str(), &before), 0);

    SettingsKey key;
    uint32_t disposition = 0;
    ASSERT_EQ(createSettingsKey(SettingsHive::CurrentUser, kProduct, SettingsKeyAllAccess, key,
                                &disposition),
              SettingsSuccess);
    EXPECT_EQ(disposition, SettingsOpenedExistingKey);
    EXPECT_EQ(setString(key, u"RdhDiskPath", u"/k/a.key"), SettingsSuccess);

    struct stat after {};
    ASSERT_EQ(::stat(userFile.c_str(), &after), 0);
    // The same inode shows that no other file was moved into its place, which equal content alone
    // would not prove.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(readTestFile(userFile), saved);

    // A value that does change replaces the file.
    EXPECT_EQ(setString(key, u"RdhDiskPath", u"/k/b.key"), SettingsSuccess);
    // After a real change the file is written from the parsed keys and values, which hold no
    // comments, so the marker is gone.
    EXPECT_EQ(queryString(SettingsHive::CurrentUser, kProduct, u"RdhDiskPath"), u"/k/b.key");
    EXPECT_EQ(readTestFile(userFile).find("# kept"), std::string::npos);
}

TEST_F(Settings, DamagedUserFileStillServesItsGoodLines)
{
    using namespace std::string_literals;
    // The s suffix makes a string that keeps the null bytes; a plain literal would end at the
    // first one. The damaged lines have no equals sign, a type that is no number, or a heading
    // without its closing bracket.
    writeText(userFile, "\xFF\xFE\0\0garbage\n[Software]\nGood=yes\nbad line\nBroken:x=1\n[\n"s);
    EXPECT_EQ(queryString(SettingsHive::CurrentUser, u"Software", u"Good"), u"yes");
    SettingsKey key;
    ASSERT_EQ(createSettingsKey(SettingsHive::CurrentUser, u"Software", SettingsKeyAllAccess, key,
                                nullptr),
              SettingsSuccess);
    // An update writes back what could be parsed, so the good value has to survive it next to the
    // new one.
    ASSERT_EQ(setString(key, u"Added", u"1"), SettingsSuccess);
    EXPECT_EQ(queryString(SettingsHive::CurrentUser, u"Software", u"Good"), u"yes");
    EXPECT_EQ(queryString(SettingsHive::CurrentUser, u"Software", u"Added"), u"1");

    // A folder where the file should be reads as empty and refuses writes.
    fs::remove(userFile);
    // Reading a folder gives no settings, and the query finds no key. Creating a key needs a write
    // and must report the failure; which status it returns is left open.
    fs::create_directories(userFile);
    EXPECT_EQ(queryString(SettingsHive::CurrentUser, u"Software", u"Good"), u"<no key>");
    EXPECT_NE(createSettingsKey(SettingsHive::CurrentUser, u"Software", SettingsKeyAllAccess, key,
                                nullptr),
              SettingsSuccess);
}

// A file that is there but cannot be read holds settings all the same:
// writing would replace them with only the new value.
TEST_F(Settings, UnreadableUserFileIsNeverReplaced)
{
    const std::string saved = "[Software]\nKept=1\n";
    writeText(userFile, saved);
    // Root can read a file whatever its mode says, so the permission checks mean something only
    // without those rights.
    ZsTest::runUnprivileged(sandbox.folder(), [&] {
        // Mode 0200 lets the owner write but not read. The store could replace the file but cannot
        // know what it holds, so it must refuse.
        ASSERT_EQ(::chmod(userFile.c_str(), 0200), 0);
        EXPECT_EQ(queryString(SettingsHive::CurrentUser, u"Software", u"Kept"), u"<no key>");
        SettingsKey key;
        EXPECT_EQ(createSettingsKey(SettingsHive::CurrentUser, u"Software", SettingsKeyAllAccess,
                                    key, nullptr),
                  SettingsAccessDenied);
        ASSERT_EQ(::chmod(userFile.c_str(), 0600), 0);
        // The key is opened while the file is readable, and the file is locked again afterwards. A
        // valid handle is therefore not enough: setting a value reads the file again and has to
        // stop when that fails.
        ASSERT_EQ(
            openSettingsKey(SettingsHive::CurrentUser, u"Software", SettingsKeyAllAccess, key),
            SettingsSuccess);
        ASSERT_EQ(::chmod(userFile.c_str(), 0200), 0);
        EXPECT_EQ(setString(key, u"New", u"2"), SettingsAccessDenied);
        // Reading is allowed again so that the test itself can compare the content.
        ASSERT_EQ(::chmod(userFile.c_str(), 0600), 0);
        EXPECT_EQ(readTestFile(userFile), saved);
    });
}

TEST_F(Settings, LocationsFollowTheEnvironment)
{
    // While the two variables of the sandbox are set, they decide the paths. They are removed
    // below so that the default locations show.
    EXPECT_EQ(settingsFilePath(SettingsHive::CurrentUser), userFile.string());
    EXPECT_EQ(settingsFilePath(SettingsHive::LocalMachine), machineFile.string());

    ScopedEnvironment noUser("ZANTREL_SIGN_USER_SETTINGS", std::nullopt);
    ScopedEnvironment noMachine("ZANTREL_SIGN_MACHINE_SETTINGS", std::nullopt);
    EXPECT_EQ(settingsFilePath(SettingsHive::LocalMachine), "/etc/zantrel-sign/settings");
    {
        // The inner block ends this setting before the next checks, which need the variable unset
        // or relative.
        ScopedEnvironment config("XDG_CONFIG_HOME", sandbox.folder().string());
        EXPECT_EQ(settingsFilePath(SettingsHive::CurrentUser),
                  (sandbox.folder() / "zantrel-sign" / "settings").string());
    }
    ScopedEnvironment home("HOME", (sandbox.folder() / "home").string());
    // A missing folder and a relative one are treated alike: both fall back to .config below HOME.
    for (const std::optional<std::string>& config :
         {std::optional<std::string>(), std::optional<std::string>("relative/config")}) {
        ScopedEnvironment xdg("XDG_CONFIG_HOME", config);
        EXPECT_EQ(settingsFilePath(SettingsHive::CurrentUser),
                  (sandbox.folder() / "home" / ".config" / "zantrel-sign" / "settings").string());
    }
}

// Each update reads the file, changes it and replaces it. If two threads could do this at the same
// time, the later one would write back a file without the value of the other, and one of the 32
// values would be missing.
TEST_F(Settings, ConcurrentWritersLoseNoUpdate)
{
    constexpr int kThreads = 4;
    constexpr int kValues = 8;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value, because the loop goes on changing its variable
        // while the threads run.
        threads.emplace_back([t] {
            SettingsKey key;
            for (int i = 0; i < kValues; ++i) {
                ASSERT_EQ(createSettingsKey(SettingsHive::CurrentUser, u"Software",
                                            SettingsKeyAllAccess, key, nullptr),
                          SettingsSuccess);
                // The name joins both numbers, so thread 3 writes its value 5 as T35 and no two
                // threads share a name. This holds while both counts stay at 10 or below, where
                // one digit is enough.
                const std::u16string name{u'T', char16_t(u'0' + t), char16_t(u'0' + i)};
                ASSERT_EQ(setString(key, name, u"v"), SettingsSuccess);
            }
        });
    }
    // All threads must have ended before the values are counted, or a late write would look like a
    // lost one.
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kValues; ++i) {
            const std::u16string name{u'T', char16_t(u'0' + t), char16_t(u'0' + i)};
            EXPECT_EQ(queryString(SettingsHive::CurrentUser, u"Software", name), u"v");
        }
    }
}

TEST_F(Settings, DeletingATreeRemovesEveryKeyAndValueBelowItAndNothingBeside)
{
    SettingsKey key;
    // {A} has two keys below it, while {AB} has a similar name and is only its neighbour. Each
    // gets a default value, the one with the empty name, by which the later queries recognise it.
    for (const char16_t* path : {u"Software\\Classes\\CLSID\\{A}\\InprocServer32",
                                 u"Software\\Classes\\CLSID\\{A}\\ProgID",
                                 u"Software\\Classes\\CLSID\\{AB}", u"Software\\Classes\\Other"}) {
        ASSERT_EQ(
            createSettingsKey(SettingsHive::CurrentUser, path, SettingsKeyAllAccess, key, nullptr),
            SettingsSuccess);
        ASSERT_EQ(setString(key, u"", u"x"), SettingsSuccess);
    }
    // The path is spelled in lower case, as deleting ignores case like the lookups do.
    EXPECT_EQ(deleteSettingsTree(SettingsHive::CurrentUser, u"software\\classes\\clsid\\{a}"),
              SettingsSuccess);
    EXPECT_EQ(openSettingsKey(SettingsHive::CurrentUser, u"Software\\Classes\\CLSID\\{A}",
                              SettingsKeyRead, key),
              SettingsNotFound);
    EXPECT_EQ(queryString(SettingsHive::CurrentUser, u"Software\\Classes\\CLSID\\{AB}", u""), u"x");
    EXPECT_EQ(queryString(SettingsHive::CurrentUser, u"Software\\Classes\\Other", u""), u"x");
    // A second deletion has nothing left to remove and says so.
    EXPECT_EQ(deleteSettingsTree(SettingsHive::CurrentUser, u"Software\\Classes\\CLSID\\{A}"),
              SettingsNotFound);
}

TEST_F(Settings, DeletingOneKeyRefusesAKeyWithKeysBelowAndTheMachineHive)
{
    SettingsKey key;
    // This creates two keys, as A comes into being as the parent of B.
    ASSERT_EQ(
        createSettingsKey(SettingsHive::CurrentUser, u"A\\B", SettingsKeyAllAccess, key, nullptr),
        SettingsSuccess);
    struct Case {
        SettingsHive hive;
        const char16_t* path;
        int32_t status;
    };
    // The order matters, since the cases share one file. A is refused while B is below it; once
    // A\B has been deleted, the same call succeeds in the last case. The machine hive is refused
    // without regard to whether the key exists there.
    for (const Case& c : {Case{SettingsHive::CurrentUser, u"A", SettingsAccessDenied},
                          Case{SettingsHive::CurrentUser, u"", SettingsAccessDenied},
                          Case{SettingsHive::LocalMachine, u"A\\B", SettingsAccessDenied},
                          Case{SettingsHive::CurrentUser, u"A\\C", SettingsNotFound},
                          Case{SettingsHive::CurrentUser, u"A\\B", SettingsSuccess},
                          Case{SettingsHive::CurrentUser, u"A", SettingsSuccess}}) {
        EXPECT_EQ(deleteSettingsKey(c.hive, c.path), c.status) << int(c.hive);
    }
    EXPECT_EQ(openSettingsKey(SettingsHive::CurrentUser, u"A", SettingsKeyRead, key),
              SettingsNotFound);
}

TEST_F(Settings, DeletingAValueLeavesItsKeyAndTheOtherValues)
{
    SettingsKey key;
    ASSERT_EQ(
        createSettingsKey(SettingsHive::CurrentUser, u"K", SettingsKeyAllAccess, key, nullptr),
        SettingsSuccess);
    ASSERT_EQ(setString(key, u"One", u"1"), SettingsSuccess);
    ASSERT_EQ(setString(key, u"Two", u"2"), SettingsSuccess);
    EXPECT_EQ(deleteSettingsValue(key, u"one"), SettingsSuccess);
    // The first deletion, spelled in lower case, has already removed this value.
    EXPECT_EQ(deleteSettingsValue(key, u"One"), SettingsNotFound);
    // The marker for a missing value, not for a missing key, shows that K itself is still there.
    EXPECT_EQ(queryString(SettingsHive::CurrentUser, u"K", u"One"), u"<no value>");
    EXPECT_EQ(queryString(SettingsHive::CurrentUser, u"K", u"Two"), u"2");
    SettingsKey readOnly;
    // Deleting a value counts as writing, so a handle opened for reading is not enough.
    ASSERT_EQ(openSettingsKey(SettingsHive::CurrentUser, u"K", SettingsKeyRead, readOnly),
              SettingsSuccess);
    EXPECT_EQ(deleteSettingsValue(readOnly, u"Two"), SettingsAccessDenied);
}
