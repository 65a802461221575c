/*
 * Checks how VersionedFileName splits a path into directory, base name, version and extension, how
 * it puts them together again, and how it claims a free version on disk. Parsing works on the text
 * alone, whereas claiming creates an empty file, so that the existing files decide which version
 * comes next. The claiming tests work in a temporary folder and compare the return value, the
 * version kept in the object and the files left behind.
 */
#include "Core/VersionedFileName.h"

#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/stat.h>

using namespace ZeroradaRudazazUdozar;
namespace fs = std::filesystem;

TEST(VersionedFileName, Parsing)
{
    // A version counts only as a hyphen, a capital V and at most four digits after a non-empty
    // base name and before a plain extension. Otherwise the whole stem stays the base name and the
    // version is 1, so bank-V12345.key becomes bank-V12345-V0001.key. A missing extension becomes
    // "key" and a missing base name "Zantrel".
    struct Case {
        std::string name; // the file-name part; tried under several directories
        std::string baseName;
        int32_t version;
        std::string extension;
        // The version is filled up to four digits, so x-V3.p12 comes back as x-V0003.p12 and
        // differs from the input although it was versioned.
        std::string path; // getPath, file-name part
        bool versioned;
    } cases[] = {
        {"bank-V0003.key", "bank", 3, "key", "bank-V0003.key", true},
        {"x-V3.p12", "x", 3, "p12", "x-V0003.p12", true},
        {"bank.key", "bank", 1, "key", "bank-V0001.key", false},
        {"bank", "bank", 1, "key", "bank-V0001.key", false},
        {"bank.", "bank", 1, "key", "bank-V0001.key", false},
        {".key", "Zantrel", 1, "key", "Zantrel-V0001.key", false},
        {"", "Zantrel", 1, "key", "Zantrel-V0001.key", false},
        {"bank-V12345.key", "bank-V12345", 1, "key", "bank-V12345-V0001.key", false},
        {"bank-v0003.key", "bank-v0003", 1, "key", "bank-v0003-V0001.key", false},
        {"bank-V0003.tar.gz", "bank-V0003.tar", 1, "gz", "bank-V0003.tar-V0001.gz", false},
        {"a-V0001-V0002.key", "a-V0001", 2, "key", "a-V0001-V0002.key", true},
        {"-V0003.key", "-V0003", 1, "key", "-V0003-V0001.key", false},
        {"bank-V0003.k-y", "bank-V0003.k-y", 1, "key", "bank-V0003.k-y-V0001.key", false},
    };
    // Both kinds of separator end a directory, even mixed in one path, and the directory keeps its
    // last separator. With no separator it is empty.
    for (const std::string directory : {"C:\\keys\\", "/home/anna/keys/", "C:\\mixed/dir\\", ""}) {
        for (const Case& c : cases) {
            const VersionedFileName name(directory + c.name);
            EXPECT_EQ(name.getDirectory(), directory) << c.name;
            EXPECT_EQ(name.getBaseName(), c.baseName) << c.name;
            EXPECT_EQ(name.getVersion(), c.version) << c.name;
            EXPECT_EQ(name.getExtension(), c.extension) << c.name;
            EXPECT_EQ(name.getPath(), directory + c.path) << c.name;
            EXPECT_EQ(VersionedFileName::isVersioned(directory + c.name), c.versioned) << c.name;
        }
    }
}

TEST(VersionedFileName, PathForAnyVersion)
{
    for (const std::string directory : {"C:\\keys\\", "/home/anna/keys/"}) {
        const VersionedFileName name(directory + "bank-V0003.key");
        EXPECT_EQ(VersionedFileName::getPathForVersion(name.getDirectory(), name.getBaseName(), 12,
                                                       name.getExtension()),
                  directory + "bank-V0012.key");
        // Four digits are a minimum when writing. The result with five digits would not be parsed
        // as versioned again.
        EXPECT_EQ(VersionedFileName::getPathForVersion(directory, "bank", 12345, "key"),
                  directory + "bank-V12345.key");
    }
    // A versioned-looking folder does not make the name versioned.
    EXPECT_FALSE(VersionedFileName::isVersioned("/keys/old-V0001.d/bank.key"));
    EXPECT_FALSE(VersionedFileName::isVersioned("C:\\old-V0001.d\\bank.key"));
}

TEST(VersionedFileName, ClaimsTheFirstFreeVersion)
{
    ZsTest::TempDir temp;
    const fs::path folder = temp.path();
    std::ofstream(folder / "bank-V0001.key") << "first";
    std::ofstream(folder / "bank-V0002.key") << "second";

    VersionedFileName name((folder / "bank-V0001.key").string());
    // The name starts at version 1. Files 1 and 2 exist, so the search passes them and creates
    // number 3.
    EXPECT_TRUE(name.findFreeVersion());
    EXPECT_EQ(name.getVersion(), 3);
    EXPECT_EQ(name.getPath(), (folder / "bank-V0003.key").string());
    ASSERT_TRUE(fs::exists(name.getPath())); // claimed: empty and private
    EXPECT_EQ(fs::file_size(name.getPath()), 0u);
    struct stat status {};
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    ASSERT_EQ(::stat(name.getPath().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // Claiming again moves on; existing files keep their content.
    EXPECT_TRUE(name.findFreeVersion());
    EXPECT_EQ(name.getVersion(), 4);
    // Starting at 2, the search meets 2 from the setup and 3 and 4 from the claims above, so it
    // ends at 5.
    EXPECT_TRUE(name.findFreeVersionFrom(2));
    EXPECT_EQ(name.getVersion(), 5);
    // Five bytes are the text "first", so the search has not truncated the file it passed.
    EXPECT_EQ(fs::file_size(folder / "bank-V0001.key"), 5u);

    // A negative start is refused before anything changes, and the object keeps its last version.
    EXPECT_FALSE(name.findFreeVersionFrom(-1));
    EXPECT_EQ(name.getVersion(), 5);

    // 9999 is never proposed.
    VersionedFileName last((folder / "end-V9998.key").string());
    // With 9998 taken, the next candidate would be 9999. The search gives up and leaves the
    // version as it was.
    std::ofstream(last.getPath()) << "x";
    EXPECT_FALSE(last.findFreeVersion());
    EXPECT_EQ(last.getVersion(), 9998);
    EXPECT_FALSE(fs::exists(folder / "end-V9999.key"));
}

TEST(VersionedFileName, MissingFolderGivesTheVersionUnclaimed)
{
    ZsTest::TempDir temp;
    VersionedFileName name((temp.path() / "missing" / "bank-V0007.key").string());
    // False does not mean that the version is unchanged. Here it moves from 7 to 8 without a file
    // behind it, so a caller has to look at the result to know whether the name is claimed.
    EXPECT_FALSE(name.findFreeVersionFrom(8));
    EXPECT_EQ(name.getVersion(), 8);
    EXPECT_FALSE(fs::exists(temp.path() / "missing"));
}

TEST(VersionedFileName, ConcurrentClaimsGetDifferentVersions)
{
    ZsTest::TempDir temp;
    const std::string path = (temp.path() / "bank.key").string();
    constexpr int kThreads = 8;
    std::vector<int32_t> versions;
    std::mutex mutex;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            // Each thread has its own object, so the threads can only keep out of each other's way
            // through the files. Checking for a file and creating it in two separate steps could
            // give two threads the same version.
            VersionedFileName name(path);
            EXPECT_TRUE(name.findFreeVersion());
            // The lock guards only the vector and is taken after the claim, so the claims
            // themselves still run against each other.
            const std::lock_guard<std::mutex> lock(mutex);
            versions.push_back(name.getVersion());
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // The order in which threads finish is open. Once sorted, eight claims in an empty folder must
    // be exactly 1 to 8, with no gap and no duplicate.
    std::sort(versions.begin(), versions.end());
    std::vector<int32_t> expected(kThreads);
    for (int i = 0; i < kThreads; ++i) {
        expected[i] = i + 1;
    }
    EXPECT_EQ(versions, expected);
}
