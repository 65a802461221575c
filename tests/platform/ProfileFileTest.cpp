/*
 * Reads INI files by the rules of the Windows profile functions and, in a last test, loads shared
 * libraries by name. The fixture writes a small file into a temporary folder, and the tests ask
 * for values, key lists and numbers by its path. Buffer sizes count the terminating zeros, as they
 * do on Windows, so results are cut to what would fit.
 */
#include "platform/ProfileFile.h"
#include "platform/SharedLibrary.h"

#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace Platform;

namespace {

class ProfileFile : public ::testing::Test {
protected:
    std::string write(const std::string& text)
    {
        const std::string path = (temp_.path() / "test.ini").string();
        // Binary mode keeps the line ends as the test wrote them. The stream is a temporary, so
        // the file is flushed and closed before the path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    ZsTest::TempDir temp_;
};

} // namespace

TEST_F(ProfileFile, ReadsValuesByWindowsRules)
{
    // The text mixes both kinds of line end, blanks around names and values, a repeated key, an
    // unclosed quote and a commented-out key.
    const std::string path = write("; a comment\r\n"
                                   "[Section]\r\n"
                                   "  Plain = value with blanks  \r\n"
                                   "Double=\"quoted value\"\r\n"
                                   "Single='x'\r\n"
                                   "Half=\"open\r\n"
                                   "Empty=\r\n"
                                   "First=1\r\n"
                                   "first=2\r\n"
                                   ";Hidden=3\r\n"
                                   "Long=0123456789abcdef\n"
                                   "[ Other ]\n"
                                   "Plain=other\n");
    // The buffer includes the terminating zero: size 10 leaves nine characters of the long value,
    // and size 1 leaves none. The default is cut too, so size 4 gives "def". An empty value counts
    // as found and does not give the default, the first of two equal keys wins, and a quote is
    // removed only with its partner.
    const struct {
        const char* section;
        const char* key;
        uint32_t buffer;
        const char* expected;
    } cases[] = {
        {"section", "PLAIN", 260, "value with blanks"},
        {"Section", "Double", 260, "quoted value"},
        {"Section", "Single", 260, "x"},
        {"Section", "Half", 260, "\"open"},
        {"Section", "Empty", 260, ""},
        {"Section", "First", 260, "1"},
        {"Section", "Hidden", 260, "default"},
        {"Section", ";Hidden", 260, "default"},
        {"Section", "Long", 10, "012345678"},
        {"Section", "Long", 1, ""},
        {"Section", "Missing", 4, "def"},
        {"other", "plain", 260, "other"},
        {"Nowhere", "Plain", 260, "default"},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(getProfileString(path, k.section, k.key, "default", k.buffer), k.expected)
            << k.section << "/" << k.key;
    }
    EXPECT_EQ(getProfileString(path + ".missing", "Section", "Plain", "default", 260), "default");
}

TEST_F(ProfileFile, ListsKeysInFileOrderCutAtTheBuffer)
{
    const std::string path =
        write("[Keys]\nalpha=1\nBeta = 2\nno value line\ngamma=\n[Next]\nx=1\n");
    // A line without an equals sign is listed whole, and names keep their spelling and order from
    // the file.
    const std::vector<std::string> all{"alpha", "Beta", "no value line", "gamma"};
    EXPECT_EQ(getProfileKeys(path, "keys", "failed", 2551), all);
    // alpha\0Beta\0no value line\0gamma\0 and the final zero: 32 bytes.
    EXPECT_EQ(getProfileKeys(path, "Keys", "failed", 32), all);
    // One byte less costs the last name its last letter, because the zeros after it are kept.
    EXPECT_EQ(getProfileKeys(path, "Keys", "failed", 31),
              (std::vector<std::string>{"alpha", "Beta", "no value line", "gamm"}));
    // "alpha" and its zero take six bytes, "B" and its zero two, the final zero one: nine in all.
    // With eight, no letter of the second name fits and the name is dropped rather than listed
    // empty.
    EXPECT_EQ(getProfileKeys(path, "Keys", "failed", 9), (std::vector<std::string>{"alpha", "B"}));
    EXPECT_EQ(getProfileKeys(path, "Keys", "failed", 8), (std::vector<std::string>{"alpha"}));
    // For a missing section or file the default text comes back as the only entry, so a caller
    // cannot tell it from a key of that name.
    EXPECT_EQ(getProfileKeys(path, "Missing", "failed", 2551), std::vector<std::string>{"failed"});
    EXPECT_EQ(getProfileKeys(path + ".missing", "Keys", "failed", 2551),
              std::vector<std::string>{"failed"});
}

TEST_F(ProfileFile, ReadsDecimalNumbersWithTheirDefaults)
{
    const std::string path =
        write("[N]\nplain=42\nsigned=-3\nplus=+7\ntrailing=12abc\nword=abc\nempty=\nblank= 5 \n");
    // A missing key and an empty value give the default of 99, but a value that does not begin
    // with a number gives 0. Digits are read up to the first other character, so "12abc" is 12.
    const struct {
        const char* key;
        int32_t expected;
    } cases[] = {{"plain", 42}, {"signed", -3}, {"plus", 7},     {"trailing", 12},
                 {"word", 0},   {"empty", 99},  {"missing", 99}, {"blank", 5}};
    for (const auto& k : cases) {
        EXPECT_EQ(getProfileInt(path, "N", k.key, 99), k.expected) << k.key;
    }
}

// A name with a slash must be an absolute path. Relative ones are refused before loading, so the
// outcome does not depend on the current folder.
TEST(SharedLibrary, LoadsAbsolutePathsAndBareNamesOnly)
{
    EXPECT_TRUE(SharedLibrary::isLoadableName("/usr/lib/libctapi.so"));
    EXPECT_TRUE(SharedLibrary::isLoadableName("libctapi.so"));
    EXPECT_FALSE(SharedLibrary::isLoadableName("drivers/libctapi.so"));
    EXPECT_FALSE(SharedLibrary::isLoadableName("./libctapi.so"));
    EXPECT_FALSE(SharedLibrary::isLoadableName(""));
    SharedLibrary library;
    // The bare name loads a few lines below, so it is the leading "./" that is refused here.
    EXPECT_FALSE(library.load("./libc.so.6"));
    EXPECT_FALSE(library.isLoaded());
    ASSERT_TRUE(library.load("libc.so.6"));
    EXPECT_NE(library.symbol("strlen"), nullptr);
    // An unknown symbol gives a null pointer and leaves the library loaded.
    EXPECT_EQ(library.symbol("CT_init"), nullptr);
    EXPECT_TRUE(library.unload());
    EXPECT_FALSE(library.isLoaded());
}
