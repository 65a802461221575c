/*
 * Exercises DiskFile on real files in temporary folders: limited reads, replacing writes,
 * permissions and owner, wide paths, times and removal. Expected failures mostly go through
 * fileError, whose text is compared with a message number, the path and, for some errors, the
 * system's error number. The tests of failing writes also check that the old content is intact and
 * that no extra entry stays in the folder. Some tests change process-wide state such as the umask,
 * a signal handler or a resource limit, and put it back before they look at the files.
 */
#include "Common/Files/DiskFile.h"
#include "Common/Exceptions/FileIoException.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/ByteBuffer.h"

#include "support/ExceptionMessage.h"
#include "support/TestPaths.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace SecurityApi;
namespace fs = std::filesystem;

using ZsTest::readTestFile;

namespace {

void putFile(const fs::path& path, const std::string& content)
{
    // Binary mode keeps every byte as given. The stream closes on return, so the content is in the
    // file before the test goes on.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// Counts direct entries, without "." and "..", so a temporary file left behind shows up as one too
// many.
size_t entriesIn(const fs::path& folder)
{
    return static_cast<size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// The message of the FileIoException that `action` raises.
std::string fileError(const std::function<void()>& action)
{
    return ZsTest::messageOf<FileIoException>(action, [](const FileIoException& e) {
        EXPECT_EQ(e.getName(), FileIoException::Name);
        EXPECT_EQ(e.getSourceFile(), "../securityapi/source/Common/DiskFile");
    });
}

// Lowers a resource limit for the lifetime of the object.
class LimitOverride {
public:
    LimitOverride(int resource, rlim_t soft) : resource_(resource)
    {
        getrlimit(resource_, &saved_);
        rlimit lowered = saved_;
        // Only the soft limit changes. The hard limit stays, so the destructor can raise the soft
        // one again without privileges.
        lowered.rlim_cur = soft;
        setrlimit(resource_, &lowered);
    }
    ~LimitOverride() { setrlimit(resource_, &saved_); }

private:
    int resource_;
    rlimit saved_{};
};

const ByteArray kOldKeys(std::string("old key file content, the user's only copy"));

} // namespace

TEST(DiskFile, ReadsWholeFilesAndEmptyOnes)
{
    ZsTest::TempDir dir;
    putFile(dir.path() / "empty", "");
    // The explicit length 4 keeps the zero byte and what follows it; without it the string would
    // end after "a".
    putFile(dir.path() / "data", std::string("a\0b\xFF", 4));
    EXPECT_EQ(DiskFile((dir.path() / "empty").string()).read().size(), 0u);
    EXPECT_EQ(DiskFile((dir.path() / "data").string()).read(), ByteArray("a\0b\xFF", 4));
}

TEST(DiskFile, ReadingAMissingFileNamesItAndTheErrorNumber)
{
    ZsTest::TempDir dir;
    const std::string path = (dir.path() / "missing.key").string();
    // The "2" is ENOENT, the system's number for a missing file.
    EXPECT_EQ(fileError([&] { DiskFile(path).read(); }), formatMessage(194, path, "2"));
    // A folder opens on this system but is not a file to read.
    EXPECT_EQ(fileError([&] { DiskFile(dir.path().string()).read(); }),
              formatMessage(194, dir.path().string(), std::to_string(EISDIR)));
}

TEST(DiskFile, AFileLargerThanTheLimitIsRefusedBeforeItIsRead)
{
    ZsTest::TempDir dir;
    const std::string path = (dir.path() / "large.key").string();
    putFile(path, std::string(1001, 'x'));
    // 1001 bytes against a limit of 1000 are refused, while a limit of 1001 lets them through, so
    // the limit itself is still allowed. This message has no error number, as no system call
    // failed.
    EXPECT_EQ(fileError([&] { DiskFile(path).read(1000); }),
              formatMessage(MessageId::ErrorReadingFile, path));
    EXPECT_EQ(DiskFile(path).read(1001).size(), 1001u);
    EXPECT_EQ(DiskFile(path).read().size(), 1001u);
    // No byte of a refused file reaches the buffer.
    ByteBuffer buffer;
    EXPECT_THROW(DiskFile(path).readInto(buffer, 1000), FileIoException);
    EXPECT_EQ(buffer.size(), 0u);
}

TEST(DiskFile, ExistsOnlyForReadableFiles)
{
    ZsTest::TempDir dir;
    putFile(dir.path() / "file", "x");
    EXPECT_TRUE(DiskFile((dir.path() / "file").string()).exists());
    // A folder is there but does not count as an existing file.
    EXPECT_FALSE(DiskFile(dir.path().string()).exists());
    EXPECT_FALSE(DiskFile((dir.path() / "missing").string()).exists());
    EXPECT_TRUE(DiskFile::fileExists((dir.path() / "file").u16string()));
    EXPECT_FALSE(DiskFile::fileExists(dir.path().u16string()));

    EXPECT_TRUE(DiskFile((dir.path() / "file").string()).isReadable());
    EXPECT_TRUE(DiskFile((dir.path() / "file").string()).isWritable());
    EXPECT_FALSE(DiskFile((dir.path() / "missing").string()).isReadable());
    EXPECT_FALSE(DiskFile((dir.path() / "missing").string()).isWritable());
}

TEST(DiskFile, WriteReplacesALongerFileCompletelyAndLeavesNoTemporaryFile)
{
    ZsTest::TempDir dir;
    const fs::path path = dir.path() / "keys.dat";
    // The old file is far longer than the 5 new bytes; overwriting in place without cutting it
    // would leave 995 old bytes at the end.
    putFile(path, std::string(1000, 'x'));
    DiskFile file(path.string());
    file.write(ByteArray(std::string("short")));
    EXPECT_EQ(readTestFile(path), "short");
    // Writing nothing is valid and leaves an empty file, not a missing one.
    file.write(ByteArray());
    EXPECT_EQ(readTestFile(path), "");
    EXPECT_EQ(entriesIn(dir.path()), 1u);

    DiskFile((dir.path() / "new").string()).write(ByteArray(std::string("created")));
    EXPECT_EQ(readTestFile(dir.path() / "new"), "created");
}

// Key files hold private keys: a new one and one that others could read
// both end readable by their owner only, whatever the umask.
TEST(DiskFile, WriteMakesTheFilePrivateAndWritesThroughLinks)
{
    ZsTest::TempDir dir;
    const fs::path real = dir.path() / "real.key";
    putFile(real, "old");
    ::chmod(real.c_str(), 0640);
    fs::create_symlink(real, dir.path() / "link.key");
    // With a mask of 0 the system takes no permission bits away, so the 0600 expected below has to
    // come from write itself. The mask belongs to the whole process and is restored before the
    // checks.
    const mode_t previousMask = ::umask(0);

    DiskFile((dir.path() / "link.key").string()).write(ByteArray(std::string("new")));
    DiskFile((dir.path() / "new.key").string()).write(ByteArray(std::string("created")));
    ::umask(previousMask);
    // Replacing the link's own path would have turned it into a plain file and left the real one
    // with its old content.
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.key"));
    EXPECT_EQ(readTestFile(real), "new");
    for (const fs::path& path : {real, dir.path() / "new.key"}) {
        struct stat status {};
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        // The mask 07777 drops the file type but keeps the set-id and sticky bits, so those have
        // to be clear as well.
        EXPECT_EQ(status.st_mode & 07777, 0600u) << path;
    }
}

// A privileged process writing a user's key file leaves it the user's.
TEST(DiskFile, WriteKeepsTheOwnerOfTheFile)
{
    ZsTest::TempDir dir;
    const fs::path path = dir.path() / "user.key";
    putFile(path, "old");
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    // Only root can give a file away. Without root the file keeps the test user's ids, and the
    // comparison below just shows that they did not change.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
        before.st_uid = 65534;
        before.st_gid = 65534;
    }
    DiskFile(path.string()).write(ByteArray(std::string("new")));
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
}

// A write that fails part-way (here: the file-size limit stops it after
// 4 KiB) must leave the old key file whole.
TEST(DiskFile, FailingWriteKeepsTheOldContent)
{
    ZsTest::TempDir dir;
    const fs::path path = dir.path() / "user.key";
    putFile(path, kOldKeys.toStdString());
    DiskFile file(path.string());

    std::string message;
    {
        // Writing past the file-size limit sends SIGXFSZ, which ends the process by default. Once
        // it is ignored, the write call fails with an error instead, and DiskFile can report it.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        LimitOverride limit(RLIMIT_FSIZE, 4096);
        // 64 KiB against a limit of 4096 bytes makes the write start and then stop part-way.
        message = fileError([&] { file.write(ByteArray(64 * 1024, 0x5A)); });
        std::signal(SIGXFSZ, previous);
    }
    EXPECT_EQ(message, formatMessage(197, path.string()));
    // The limit was lifted at the end of the block, so this reads under normal conditions.
    EXPECT_EQ(file.read(), kOldKeys);
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

// No temporary file can be made (no descriptor left): the write fails
// before anything is touched.
TEST(DiskFile, WriteThatCannotCreateItsTemporaryFileKeepsTheOldContent)
{
    ZsTest::TempDir dir;
    const fs::path path = dir.path() / "user.key";
    DiskFile file(path.string());
    file.write(kOldKeys);
    // The sanitizers' first type check of a class needs a descriptor of its
    // own, so every class involved is used once before none is left.
    fileError([&] { DiskFile((dir.path() / "missing" / "x").string()).write(kOldKeys); });

    std::string message;
    {
        // dup returns the lowest free descriptor. Descriptors must lie below the limit, so using
        // that number as the limit leaves none to open: with 0 to 3 in use, dup gives 4, and under
        // a limit of 4 the next open fails with EMFILE. Those already open keep working.
        const int lowestFree = ::dup(0);
        ASSERT_GE(lowestFree, 0);
        ::close(lowestFree);
        LimitOverride limit(RLIMIT_NOFILE, static_cast<rlim_t>(lowestFree));
        message = fileError([&] { file.write(ByteArray(std::string("new"))); });
    }
    EXPECT_EQ(message, formatMessage(195, path.string(), std::to_string(EMFILE)));
    // Reading needs a descriptor too, so it has to wait until the limit is restored.
    EXPECT_EQ(file.read(), kOldKeys);
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST(DiskFile, WriteRefusesFoldersMissingFoldersAndReadOnlyFiles)
{
    ZsTest::TempDir dir;
    fs::create_directory(dir.path() / "sub");
    putFile(dir.path() / "sub" / "inside", "x");
    const std::string folder = (dir.path() / "sub").string();
    EXPECT_EQ(fileError([&] { DiskFile(folder).write(ByteArray(std::string("new"))); }),
              formatMessage(195, folder, std::to_string(EISDIR)));
    EXPECT_EQ(readTestFile(dir.path() / "sub" / "inside"), "x");
    // Only "sub" may be there: the refused write must not leave a temporary file beside the
    // folder.
    EXPECT_EQ(entriesIn(dir.path()), 1u);

    const std::string nowhere = (dir.path() / "no" / "file").string();
    EXPECT_EQ(fileError([&] { DiskFile(nowhere).write(ByteArray(std::string("new"))); }),
              formatMessage(195, nowhere, std::to_string(ENOENT)));

    const fs::path readOnly = dir.path() / "read-only.key";
    putFile(readOnly, "old");
    const fs::path locked = dir.path() / "locked";
    fs::create_directory(locked);
    putFile(locked / "user.key", "old");
    // Root passes over permission bits, so neither refusal below would happen in a privileged
    // process.
    ZsTest::runUnprivileged(dir.path(), [&] {
        ::chmod(readOnly.c_str(), 0444);
        // Renaming over a file needs write permission on the folder, not on the file, so a
        // read-only target is refused only if write looks at the file itself.
        EXPECT_EQ(
            fileError([&] { DiskFile(readOnly.string()).write(ByteArray(std::string("new"))); }),
            formatMessage(195, readOnly.string(), std::to_string(EACCES)));
        EXPECT_EQ(readTestFile(readOnly), "old");

        ::chmod(locked.c_str(), 0555);
        // Here it is the other way round: the file is writable, but its folder takes no new entry.
        EXPECT_EQ(fileError([&] {
                      DiskFile((locked / "user.key").string()).write(ByteArray(std::string("new")));
                  }),
                  formatMessage(195, (locked / "user.key").string(), std::to_string(EACCES)));
        // The folder gets its write permission back after this, since without it an unprivileged
        // process could not remove the file inside.
        EXPECT_EQ(readTestFile(locked / "user.key"), "old");
        ::chmod(locked.c_str(), 0755);
    });
}

TEST(DiskFile, WidePathsReachUtf8NamesAndReportWindows1252)
{
    ZsTest::TempDir dir;
    const std::u16string wide = dir.path().u16string() + u"/Schl\u00FCssel \u20AC.key";
    DiskFile file(wide);
    // The two special characters are one byte each in Windows-1252, FC and 80, but C3 BC and E2 82
    // AC in the UTF-8 name on disk. Error messages and getFileName use the Windows-1252 form.
    const std::string ansiName = dir.path().string() + "/Schl\xFCssel \x80.key";
    EXPECT_EQ(file.getFileName(), ansiName);
    EXPECT_EQ(fileError([&] { file.read(); }), formatMessage(194, ansiName, "2"));

    file.write(ByteArray(std::string("content")));
    EXPECT_EQ(readTestFile(dir.path() / "Schl\xC3\xBCssel \xE2\x82\xAC.key"), "content");
    // The same file through a narrow path in Windows-1252.
    EXPECT_EQ(DiskFile(ansiName).read(), ByteArray(std::string("content")));
    EXPECT_TRUE(DiskFile::fileExists(wide));
    EXPECT_TRUE(DiskFile::deleteFile(ansiName));
    // The narrow path deleted the very file that the wide path names.
    EXPECT_FALSE(file.exists());
}

TEST(DiskFile, ReadIntoLeavesExactlyTheFileBytesInUse)
{
    ZsTest::TempDir dir;
    putFile(dir.path() / "f", "abc");
    DiskFile file((dir.path() / "f").string());

    ByteBuffer larger;
    larger.append(ByteArray(std::string("0123456789")));
    // The buffer held 10 bytes and the file has 3, so the size must shrink as well; otherwise old
    // digits would follow "abc".
    file.readInto(larger);
    EXPECT_EQ(larger.size(), 3u);
    EXPECT_EQ(ByteArray(larger.data(), larger.size()), ByteArray(std::string("abc")));

    ByteBuffer smaller(true);
    smaller.append('z');
    // The other direction: one byte in use has to grow to 3, and the old "z" must not stay in
    // front.
    file.readInto(smaller);
    EXPECT_EQ(smaller.size(), 3u);
    EXPECT_EQ(ByteArray(smaller.data(), smaller.size()), ByteArray(std::string("abc")));
}

TEST(DiskFile, ModificationTimeIsLocalTime)
{
    ZsTest::TempDir dir;
    const fs::path path = dir.path() / "f";
    putFile(path, "x");
    std::tm local{};
    // std::tm counts years from 1900 and months from 0, so tm_mon = 2 is March and has to come
    // back as month 3.
    local.tm_year = 2021 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 4;
    local.tm_hour = 5;
    local.tm_min = 6;
    local.tm_sec = 7;
    // A negative value lets mktime work out whether daylight saving applies on that date.
    local.tm_isdst = -1;
    // The first entry sets the access time, the second the modification time that is read back.
    const timespec times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

    const DiskFile::ModificationTime time = DiskFile(path.string()).getModificationTime();
    EXPECT_EQ(time.year, 2021);
    EXPECT_EQ(time.month, 3);
    EXPECT_EQ(time.day, 4);
    EXPECT_EQ(time.hour, 5);
    EXPECT_EQ(time.minute, 6);
    EXPECT_EQ(time.second, 7);

    const std::string missing = (dir.path() / "missing").string();
    EXPECT_EQ(fileError([&] { DiskFile(missing).getModificationTime(); }),
              formatMessage(196, missing));
}

TEST(DiskFile, RemoveTellsWhetherAFileWasDeleted)
{
    ZsTest::TempDir dir;
    putFile(dir.path() / "f", "x");
    DiskFile file((dir.path() / "f").string());
    EXPECT_TRUE(file.remove());
    // Removing a file that is already gone returns false and raises nothing.
    EXPECT_FALSE(file.remove());
    EXPECT_FALSE(DiskFile(dir.path().string()).remove());
    EXPECT_TRUE(fs::is_directory(dir.path()));
}
