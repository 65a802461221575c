/*
 * Runs a test body in a forked child and brings its failures back to the calling test through a
 * pipe. When the effective user is root, the parent first hands the folder over, and the child
 * then drops its rights before the body runs. The child collects its results in memory and writes
 * them out once the body has ended; the parent reads records until the pipe ends, repeats the
 * failures as its own and then collects the child. Both sides must keep to the same field order in
 * a record.
 */
#include "support/Unprivileged.h"

#include "platform/FileDescriptor.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ZsTest {

namespace {

using Platform::FileDescriptor;

struct Account {
    uid_t uid = 65534;
    gid_t gid = 65534;
};

// Falls back to the ids preset in Account when the lookup fails or finds nobody.
Account unprivilegedAccount()
{
    Account account;
    // Backs the strings that `entry` points to. Only the two numeric ids are copied out, so the
    // buffer may go when the function returns.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // The lookup also returns 0 when there is no such user and then leaves `found` null, so both
    // tests are needed.
    if (getpwnam_r("nobody", &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr) {
        account.uid = found->pw_uid;
        account.gid = found->pw_gid;
    }
    return account;
}

// Hands the folder and all in it to the account; links are changed, not
// what they point to.
void handOver(const std::filesystem::path& folder, const Account& account)
{
    std::error_code error;
    ASSERT_EQ(::lchown(folder.c_str(), account.uid, account.gid), 0) << folder;
    // The iterator does not follow links to folders, so nothing outside the tree is walked through
    // one. An error, at the start or in a step, ends the loop and is reported after it.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        ASSERT_EQ(::lchown(it->path().c_str(), account.uid, account.gid), 0) << it->path();
    }
    ASSERT_FALSE(error) << error.message();
}

// Gives up the super-user's rights for good; an empty text on success, else
// what failed.
std::string becomeUnprivileged(const Account& account)
{
    // The order matters: changing groups needs the super-user's rights, which setuid() gives away,
    // so it comes last. Called by the super-user, it sets the real, effective and saved ids
    // together.
    if (::setgroups(0, nullptr) != 0 || ::setgid(account.gid) != 0 || ::setuid(account.uid) != 0) {
        return std::string("cannot drop privileges: ") + std::strerror(errno);
    }
    // This call has to fail. Success would mean that permissions still do not bind in the child.
    if (::setuid(0) == 0) {
        return "the child could become the super-user again";
    }
    return {};
}

// The pipe carries one record per test result: type, line, file, message.
void writeAll(int fd, const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // A pipe may take fewer bytes than offered, so the loop goes on from the first byte not
        // yet written.
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
}

// Sends the number in the machine's own byte order, which suits both ends because the child is a
// fork of the reader.
void writeNumber(int fd, int32_t value)
{
    writeAll(fd, &value, sizeof value);
}

// Sends the length, then the bytes without a terminator: "a.cpp" goes out as the number 5 and five
// characters. A null text goes out as length 0, like an empty one.
void writeText(int fd, const char* text)
{
    const std::string value = text != nullptr ? text : "";
    writeNumber(fd, static_cast<int32_t>(value.size()));
    writeAll(fd, value.data(), value.size());
}

bool readAll(int fd, void* data, size_t size)
{
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, bytes, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // 0 is the end of the pipe: every writing end is closed. The caller tells from the place
        // in the record whether that is the normal end or a break.
        if (n <= 0) {
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool readNumber(int fd, int32_t& value)
{
    return readAll(fd, &value, sizeof value);
}

bool readText(int fd, std::string& text)
{
    int32_t size = 0;
    // A negative length would become a huge size in the cast below, so it counts as a broken
    // record.
    if (!readNumber(fd, size) || size < 0) {
        return false;
    }
    text.resize(static_cast<size_t>(size));
    return readAll(fd, text.data(), text.size());
}

[[noreturn]] void runChild(int fd, const std::filesystem::path& folder, const Account& account,
                           const std::function<void()>& body)
{
    testing::TestPartResultArray results;
    {
        // Keeps failures raised on this thread out of the child's copy of the test run and puts
        // them in `results`. The inner block ends its life before the results are read.
        const testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        // Done while the reporter is active, so that a failure to drop the rights reaches the
        // parent as a record like any other.
        const std::string dropped = ::geteuid() == 0 ? becomeUnprivileged(account) : std::string();
        if (!dropped.empty()) {
            ADD_FAILURE() << dropped;
        } else if (::access(folder.c_str(), R_OK | W_OK | X_OK) != 0) {
            ADD_FAILURE() << "the unprivileged child cannot reach " << folder << ": "
                          << std::strerror(errno);
        } else {
            try {
                body();
            } catch (const std::exception& e) {
                ADD_FAILURE() << "uncaught exception in the unprivileged child: " << e.what();
            } catch (...) {
                ADD_FAILURE() << "uncaught exception in the unprivileged child";
            }
        }
    }
    for (int i = 0; i < results.size(); ++i) {
        const testing::TestPartResult& result = results.GetTestPartResult(i);
        writeNumber(fd, static_cast<int32_t>(result.type()));
        writeNumber(fd, result.line_number());
        writeText(fd, result.file_name());
        writeText(fd, result.message());
    }
    // No exit handlers: they belong to the parent (its test run, its leak check).
    ::_exit(0);
}

} // namespace

void runUnprivileged(const std::filesystem::path& folder, const std::function<void()>& body)
{
    const Account account = unprivilegedAccount();
    if (::geteuid() == 0) {
        handOver(folder, account);
        // A failed ASSERT in handOver() leaves only that function, so the fatal failure has to be
        // looked for here before forking.
        if (testing::Test::HasFatalFailure()) {
            return;
        }
    }
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0) << std::strerror(errno);
    FileDescriptor reading(ends[0]);
    FileDescriptor writing(ends[1]);
    // Output still buffered would be written twice.
    std::cout.flush();
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0) << std::strerror(errno);
    if (pid == 0) {
        reading.close();
        // Does not return, so the code below runs in the parent alone.
        runChild(writing.get(), folder, account, body);
    }
    // Without this the parent would hold a writing end itself, and its read loop would never see
    // the end of the pipe.
    writing.close();

    int32_t type = 0;
    int32_t line = 0;
    std::string file;
    std::string message;
    // Ending here, between two records, is the normal end. An end inside a record is a broken
    // report.
    while (readNumber(reading.get(), type)) {
        if (!readNumber(reading.get(), line) || !readText(reading.get(), file) ||
            !readText(reading.get(), message)) {
            ADD_FAILURE() << "the unprivileged child's report broke off";
            break;
        }
        const auto kind = static_cast<testing::TestPartResult::Type>(type);
        // Successes and other results that are no failures are read but not repeated.
        if (kind == testing::TestPartResult::kNonFatalFailure ||
            kind == testing::TestPartResult::kFatalFailure) {
            // Records the failure without returning, even a fatal one, so the records after it are
            // still read.
            GTEST_MESSAGE_AT_(file.empty() ? nullptr : file.c_str(), line, message.c_str(), kind);
        }
    }
    // Waits only after the pipe is drained: a child with a report larger than the pipe holds would
    // block in its write and never exit.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Failed expectations do not show in the exit code, which is 0 for every child that gets to
    // the end of runChild().
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the unprivileged child ended with status " << status;
}

} // namespace ZsTest
