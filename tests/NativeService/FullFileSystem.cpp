#include "FullFileSystem.h"

#include "platform/FileDescriptor.h"

#include <array>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace NativeServiceTest {

FullFileSystem::FullFileSystem(const std::filesystem::path& mountPoint, const std::string& name)
    : mountPoint_(mountPoint), folder_(mountPoint / name), filler_(mountPoint / "filler")
{
    // A namespace of the process's own, whose mounts reach no other one: a
    // mount here is gone with the process whatever becomes of the test. It
    // needs a process of one thread, as a test's is.
    if (::unshare(CLONE_NEWNS) != 0) {
        fail("unshare(CLONE_NEWNS)");
        return;
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        fail("making the mounts private");
        return;
    }
    // 64 KiB: a few pages, filled at once.
    if (::mount("zs-test-full", mountPoint_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                "size=64k,mode=0700") != 0) {
        fail("mounting a tmpfs on " + mountPoint_.string());
        return;
    }
    mounted_ = true;
    std::error_code error;
    if (!std::filesystem::create_directory(folder_, error)) {
        failure_ = "creating " + folder_.string() + ": " + error.message();
        return;
    }
    const Platform::FileDescriptor filler(
        ::open(filler_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (filler.get() < 0) {
        fail("creating " + filler_.string());
        return;
    }
    const std::array<char, 4096> block{};
    while (::write(filler.get(), block.data(), block.size()) > 0) {
    }
    if (errno != ENOSPC) {
        fail("filling " + filler_.string());
    }
}

FullFileSystem::~FullFileSystem()
{
    if (mounted_) {
        ::umount2(mountPoint_.c_str(), MNT_DETACH);
    }
}

void FullFileSystem::makeRoom()
{
    std::error_code ignored;
    std::filesystem::remove(filler_, ignored);
}

void FullFileSystem::fail(const std::string& step)
{
    failure_ = step + ": " + std::system_category().message(errno);
}

} // namespace NativeServiceTest
