// What a key-file run takes back of the files it created: only what it made
// itself, where the file really is behind the user's links, and nothing once
// the set-up has handed the files over.
#include "SoftModes/KeyFileCreationRecord.h"

#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using ZeroradaRudazazUdozar::KeyFileCreationRecord;
namespace fs = std::filesystem;

namespace {

void write(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

enum class End { Discard, Keep, Destroy };

struct Case {
    const char* name;
    // Links in the key folder (name, target as written into the link).
    std::vector<std::pair<std::string, std::string>> links;
    // What stands at the key file's real place before the run.
    std::optional<std::string> before;
    // The run claims the name with an empty file first.
    bool claim = false;
    // Another program writes the claimed name before the run does.
    bool otherWritesClaim = false;
    // The run writes its key file (after noting it).
    bool runWrites = true;
    End end = End::Discard;
    // What is left at the real place: nothing, or these bytes.
    std::optional<std::string> left;
};

// The key file is named keys/a.key; a link chain may lead it to usb/.
const Case kCases[] = {
    {"ANewFileTheRunWroteGoes", {}, std::nullopt, false, false, true, End::Discard, std::nullopt},
    {"TheTargetOfADanglingLinkGoesAndTheLinkStays",
     {{"a.key", "../usb/a.key"}},
     std::nullopt,
     false,
     false,
     true,
     End::Discard,
     std::nullopt},
    {"AChainOfLinksIsFollowedToItsEnd",
     {{"a.key", "b.key"}, {"b.key", "../usb/a.key"}},
     std::nullopt,
     false,
     false,
     true,
     End::Discard,
     std::nullopt},
    {"AFileThatWasThereIsNotTheRuns", {}, "user's", false, false, true, End::Discard, "key"},
    {"AFileThatWasThereBehindALinkIsNotTheRuns",
     {{"a.key", "../usb/a.key"}},
     "user's",
     false,
     false,
     true,
     End::Discard,
     "key"},
    {"AnEmptyClaimGoes", {}, std::nullopt, true, false, false, End::Discard, std::nullopt},
    {"AClaimAnotherProgramWroteStays", {}, std::nullopt, true, true, false, End::Discard, "other"},
    {"AClaimAnotherProgramWroteStaysAlsoWhenTheRunWritesAfter",
     {},
     std::nullopt,
     true,
     true,
     true,
     End::Discard,
     "key"},
    {"AClaimTheRunWroteGoes", {}, std::nullopt, true, false, true, End::Discard, std::nullopt},
    {"TheCompletedSetUpKeepsTheFile", {}, std::nullopt, true, false, true, End::Keep, "key"},
    {"TheEndOfTheRunTakesTheFileBack",
     {{"a.key", "../usb/a.key"}},
     std::nullopt,
     false,
     false,
     true,
     End::Destroy,
     std::nullopt},
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class KeyFileCreationRecordCases : public ::testing::TestWithParam<Case> {};

TEST_P(KeyFileCreationRecordCases, TakesBackOnlyWhatTheRunMade)
{
    const Case& c = GetParam();
    const ZsTest::TempDir dir;
    const fs::path keys = dir.path() / "keys";
    const fs::path usb = dir.path() / "usb";
    fs::create_directories(keys);
    fs::create_directories(usb);
    for (const auto& [name, target] : c.links) {
        fs::create_symlink(target, keys / name);
    }
    const fs::path named = keys / "a.key";
    const fs::path real = c.links.empty() ? named : usb / "a.key";
    if (c.before) {
        write(real, *c.before);
    }

    {
        KeyFileCreationRecord record;
        if (c.claim) {
            write(named, "");
            record.noteClaimed(named.string(), (keys / "from.key").string());
        }
        if (c.otherWritesClaim) {
            write(named, "other");
        }
        if (c.runWrites) {
            record.noteBeforeMaking(named.string());
            write(named, "key");
        }
        if (c.end == End::Keep) {
            record.keep();
        }
        if (c.end != End::Destroy) {
            const std::string back = record.discard(named.string());
            // A path still held goes back to where its proposal came from.
            EXPECT_EQ(back, c.claim && c.end == End::Discard ? (keys / "from.key").string()
                                                             : named.string());
            EXPECT_TRUE(record.empty());
        }
    }

    if (c.left) {
        EXPECT_EQ(ZsTest::readTestFile(real), *c.left);
    } else {
        EXPECT_FALSE(fs::exists(fs::symlink_status(real)));
    }
    for (const auto& [name, target] : c.links) {
        ASSERT_TRUE(fs::is_symlink(fs::symlink_status(keys / name))) << name;
        EXPECT_EQ(fs::read_symlink(keys / name).string(), target);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, KeyFileCreationRecordCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& row) {
                             return std::string(row.param.name);
                         });

} // namespace
