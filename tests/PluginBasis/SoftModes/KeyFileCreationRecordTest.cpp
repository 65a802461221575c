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
#include <stdexcept>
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

// What the run's write does at the name.
enum class RunWrite {
    None,
    // The key file is written.
    Key,
    // The medium's create fails before anything reaches the disk.
    Nothing,
    // The medium writes the file, then fails.
    KeyThenFails,
};

// What another program puts at the key file's real place after the run's
// write, before the run ends.
enum class Meanwhile { Nothing, OtherBytes, OtherFileRenamedIn, Link, Folder };

struct Case {
    const char* name;
    // Links in the key folder (name, target as written into the link).
    std::vector<std::pair<std::string, std::string>> links;
    // What stands at the key file's real place before the run.
    std::optional<std::string> before;
    // The run claims the name with an empty file first.
    bool claim = false;
    // Another program writes the claimed name before the run writes.
    bool otherWritesClaim = false;
    RunWrite runWrite = RunWrite::Key;
    End end = End::Discard;
    // What is left at the real place: nothing, or these bytes ("(link)",
    // "(folder)" for what another program put there).
    std::optional<std::string> left;
    Meanwhile meanwhile = Meanwhile::Nothing;
};

// The key file is named keys/a.key; a link chain may lead it to usb/.
const Case kCases[] = {
    {"ANewFileTheRunWroteGoes",
     {},
     std::nullopt,
     false,
     false,
     RunWrite::Key,
     End::Discard,
     std::nullopt},
    {"TheTargetOfADanglingLinkGoesAndTheLinkStays",
     {{"a.key", "../usb/a.key"}},
     std::nullopt,
     false,
     false,
     RunWrite::Key,
     End::Discard,
     std::nullopt},
    {"AChainOfLinksIsFollowedToItsEnd",
     {{"a.key", "b.key"}, {"b.key", "../usb/a.key"}},
     std::nullopt,
     false,
     false,
     RunWrite::Key,
     End::Discard,
     std::nullopt},
    {"AFileThatWasThereIsNotTheRuns",
     {},
     "user's",
     false,
     false,
     RunWrite::Key,
     End::Discard,
     "key"},
    {"AFileThatWasThereBehindALinkIsNotTheRuns",
     {{"a.key", "../usb/a.key"}},
     "user's",
     false,
     false,
     RunWrite::Key,
     End::Discard,
     "key"},
    {"AnEmptyClaimGoes", {}, std::nullopt, true, false, RunWrite::None, End::Discard, std::nullopt},
    {"AClaimAnotherProgramWroteStays",
     {},
     std::nullopt,
     true,
     true,
     RunWrite::None,
     End::Discard,
     "other"},
    {"AClaimAnotherProgramWroteStaysAlsoWhenTheRunWritesAfter",
     {},
     std::nullopt,
     true,
     true,
     RunWrite::Key,
     End::Discard,
     "key"},
    {"AClaimTheRunWroteGoes",
     {},
     std::nullopt,
     true,
     false,
     RunWrite::Key,
     End::Discard,
     std::nullopt},
    {"ACreateThatFailsAfterWritingLeavesTheRunsFile",
     {},
     std::nullopt,
     true,
     false,
     RunWrite::KeyThenFails,
     End::Discard,
     std::nullopt},
    {"ACreateThatWroteNothingNotesNothing",
     {},
     std::nullopt,
     false,
     false,
     RunWrite::Nothing,
     End::Discard,
     "other",
     Meanwhile::OtherBytes},
    {"AClaimAfterACreateThatWroteNothingIsStillTheRuns",
     {},
     std::nullopt,
     true,
     false,
     RunWrite::Nothing,
     End::Discard,
     std::nullopt},
    {"AClaimAnotherProgramWritesAfterACreateThatWroteNothingStays",
     {},
     std::nullopt,
     true,
     false,
     RunWrite::Nothing,
     End::Discard,
     "other",
     Meanwhile::OtherBytes},
    {"TheRunsFileAnotherProgramWroteStays",
     {},
     std::nullopt,
     true,
     false,
     RunWrite::Key,
     End::Discard,
     "other",
     Meanwhile::OtherBytes},
    {"AFileRenamedOverTheRunsStays",
     {},
     std::nullopt,
     false,
     false,
     RunWrite::Key,
     End::Discard,
     "other",
     Meanwhile::OtherFileRenamedIn},
    {"ALinkPutInPlaceOfTheRunsFileStays",
     {},
     std::nullopt,
     false,
     false,
     RunWrite::Key,
     End::Discard,
     "(link)",
     Meanwhile::Link},
    {"AFolderPutInPlaceOfTheRunsFileStays",
     {{"a.key", "../usb/a.key"}},
     std::nullopt,
     false,
     false,
     RunWrite::Key,
     End::Discard,
     "(folder)",
     Meanwhile::Folder},
    {"TheCompletedSetUpKeepsTheFile",
     {},
     std::nullopt,
     true,
     false,
     RunWrite::Key,
     End::Keep,
     "key"},
    {"TheEndOfTheRunTakesTheFileBack",
     {{"a.key", "../usb/a.key"}},
     std::nullopt,
     false,
     false,
     RunWrite::Key,
     End::Destroy,
     std::nullopt},
};

// Another program's doing at the real place of the key file.
void actMeanwhile(Meanwhile meanwhile, const fs::path& real)
{
    switch (meanwhile) {
    case Meanwhile::Nothing:
        return;
    case Meanwhile::OtherBytes:
        write(real, "other");
        return;
    case Meanwhile::OtherFileRenamedIn: {
        const fs::path other = real.parent_path() / "other.tmp";
        write(other, "other");
        fs::rename(other, real);
        return;
    }
    case Meanwhile::Link:
        fs::remove(real);
        fs::create_symlink("elsewhere.key", real);
        return;
    case Meanwhile::Folder:
        fs::remove(real);
        fs::create_directory(real);
        return;
    }
}

// What stands at the path, as the table writes it.
std::optional<std::string> whatStandsAt(const fs::path& path)
{
    const fs::file_status status = fs::symlink_status(path);
    if (fs::is_symlink(status)) {
        return "(link)";
    }
    if (fs::is_directory(status)) {
        return "(folder)";
    }
    if (!fs::exists(status)) {
        return std::nullopt;
    }
    return ZsTest::readTestFile(path);
}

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
        switch (c.runWrite) {
        case RunWrite::None:
            break;
        case RunWrite::Key:
            record.noteWrite(named.string(), [&] { write(named, "key"); });
            break;
        case RunWrite::Nothing:
            record.noteWrite(named.string(), [] {});
            break;
        case RunWrite::KeyThenFails:
            EXPECT_THROW(record.noteWrite(named.string(),
                                          [&] {
                                              write(named, "key");
                                              throw std::runtime_error("refused");
                                          }),
                         std::runtime_error);
            break;
        }
        actMeanwhile(c.meanwhile, real);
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

    EXPECT_EQ(whatStandsAt(real), c.left);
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
