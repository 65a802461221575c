/*
 * Replaces a file by way of a temporary one, using POSIX calls. The order is open(), any number of
 * write() calls, then commit() or discard(). fd_ and temporary_ carry the state between them: both
 * are set once the temporary file exists and both are reset by commit() and discard(), so the
 * destructor's discard() then finds nothing to do.
 */
#include "writer/ReplacementFile.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Paymorph {

namespace {

constexpr int kNameAttempts = 64;

// For out.xml and the random value 0x2f the name is out.xml.0000002f.tmp. Staying in the target's
// directory matters, since rename() cannot move a file to another file system.
std::string temporaryName(const std::string& target, std::random_device& random)
{
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
    return target + suffix;
}

} // namespace

ReplacementFile::~ReplacementFile()
{
    discard();
}

int ReplacementFile::open() noexcept
{
    if (target_.empty()) {
        return ENOENT;
    }
    struct stat existing {};
    const bool replaces = ::stat(target_.c_str(), &existing) == 0;
    if (replaces && S_ISDIR(existing.st_mode)) {
        return EISDIR;
    }
    try {
        std::random_device random;
        for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
            std::string name = temporaryName(target_, random);
            // Exclusive creation: never write through a file or link that
            // someone else put at this name.
            const int fd =
                ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (fd < 0) {
                if (errno == EEXIST) {
                    continue;
                }
                return errno;
            }
            fd_ = fd;
            temporary_ = std::move(name);
            // The umask cuts the mode given to ::open but not this one: replacing a file of mode
            // 0664 under umask 022 would otherwise leave 0644. The mask 07777 drops the file type
            // bits.
            if (replaces && ::fchmod(fd_, existing.st_mode & 07777) != 0) {
                // Saved first, because the calls inside discard() may overwrite errno.
                const int error = errno;
                discard();
                return error;
            }
            return 0;
        }
        return EEXIST;
    } catch (...) {
        return ENOMEM;
    }
}

int ReplacementFile::write(const char* bytes, size_t length) noexcept
{
    if (fd_ < 0) {
        return EBADF;
    }
    while (length > 0) {
        // May take fewer bytes than asked: if 40 of 100 are written, the loop goes on with the
        // other 60. A failure is not remembered, so the caller must not commit() after one.
        const ssize_t written = ::write(fd_, bytes, length);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        bytes += written;
        length -= static_cast<size_t>(written);
    }
    return 0;
}

int ReplacementFile::commit() noexcept
{
    if (fd_ < 0) {
        return EBADF;
    }
    int error = 0;
    if (::fsync(fd_) != 0) {
        error = errno;
    }
    // fd_ becomes -1 even if close fails, so no later call closes the descriptor again. An earlier
    // fsync error is kept, and any error prevents the rename.
    if (::close(std::exchange(fd_, -1)) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary_.c_str());
    }
    temporary_.clear();
    return error;
}

void ReplacementFile::discard() noexcept
{
    if (fd_ >= 0) {
        ::close(std::exchange(fd_, -1));
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

} // namespace Paymorph
