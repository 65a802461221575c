/*
 * Exercises the free functions for files on disk against real files in temporary folders. The
 * yes-or-no questions answer false for a missing file, while reading it or asking for its time
 * throws FileIoException. Each test makes its own folder, so the tests share no state.
 */
#include "Core/DiskFiles.h"

#include "Common/Exceptions/FileIoException.h"

#include "support/TestPaths.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>

#include <sys/stat.h>
#include <utime.h>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
namespace fs = std::filesystem;

TEST(DiskFiles, TestsReadAndDelete)
{
    ZsTest::TempDir temp;
    const std::string path = (temp.path() / "K\xC3\xA4se.key").string();
    // The length 4 keeps the zero byte inside the content, which must survive the read. The
    // temporary stream closes at the end of the statement, so the bytes are written before the
    // checks.
    std::ofstream(path, std::ios::binary) << std::string("ab\0c", 4);

    EXPECT_TRUE(fileExists(path));
    EXPECT_TRUE(isFileReadable(path));
    EXPECT_TRUE(isFileWritable(path));
    ByteArray content;
    readFile(path, content);
    EXPECT_EQ(content.toStdString(), std::string("ab\0c", 4));

    deleteFile(path);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(fileExists(path));
    EXPECT_FALSE(isFileReadable(path));
    EXPECT_NO_THROW(deleteFile(path)); // a missing file is not reported
    EXPECT_THROW(readFile(path, content), SecurityApi::FileIoException);
    EXPECT_THROW(getFileTimestamp(path), SecurityApi::FileIoException);

    // The empty path is false without asking the file system.
    EXPECT_FALSE(fileExists(""));
    EXPECT_FALSE(isFileReadable(""));
    EXPECT_FALSE(isFileWritable(""));
    // A folder is no file, not even for root.
    EXPECT_FALSE(fileExists(temp.path().string()));
    EXPECT_FALSE(isFileWritable(temp.path().string()));
}

TEST(DiskFiles, ReadOnlyFileIsNotWritable)
{
    ZsTest::TempDir temp;
    const std::string path = (temp.path() / "bank.key").string();
    std::ofstream(path) << "x";
    // Mode 0400 does not stop root from writing, so the check needs a process without those
    // rights.
    ZsTest::runUnprivileged(temp.path(), [&] {
        ASSERT_EQ(::chmod(path.c_str(), 0400), 0);
        EXPECT_TRUE(isFileReadable(path));
        EXPECT_FALSE(isFileWritable(path));
    });
}

TEST(DiskFiles, TimestampIsTheLocalModificationTime)
{
    ZsTest::TempDir temp;
    const std::string path = (temp.path() / "upload.txt").string();
    std::ofstream(path) << "x";
    std::tm local{};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 3; // April
    local.tm_mday = 11;
    local.tm_hour = 16;
    local.tm_min = 57;
    local.tm_sec = 5;
    // With -1 mktime works out daylight saving itself, so 16:57:05 stays the local time in the
    // machine's zone.
    local.tm_isdst = -1;
    const utimbuf times{std::mktime(&local), std::mktime(&local)};
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
    EXPECT_EQ(getFileTimestamp(path), "2024-04-11 16:57:05");
}
