#include "platform/FileReplacement.h"

#include "platform/FileDescriptor.h"
#include "platform/RunEnd.h"
#include "platform/UserFiles.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <utility>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

using Step = FileReplaceResult::Step;

// As many links as the system itself follows before it gives up.
constexpr int kLinkHops = 40;
constexpr int kNameAttempts = 64;

FileReplaceResult failure(Step step, int error) noexcept
{
    errno = error;
    return FileReplaceResult{step, error};
}

// The path at the end of the chain of links that starts at `path`; the path
// itself when it is no link. A dangling link gives the path it points to.
bool followLinks(std::string& path, int& error)
{
    for (int hop = 0; hop < kLinkHops; ++hop) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return true;
        }
        std::string link(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
        if (length < 0) {
            error = errno;
            return false;
        }
        link.resize(static_cast<size_t>(length));
        path = !link.empty() && link.front() == '/' ? link : parentFolder(path) + "/" + link;
    }
    error = ELOOP;
    return false;
}

// A name beside the target that nobody can guess ahead; exclusive creation
// makes it safe anyway.
std::string temporaryName(const std::string& target)
{
    unsigned long long random = 0;
    if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        random ^= static_cast<unsigned long long>(now.tv_nsec) * 0x9E3779B97F4A7C15ULL ^
                  static_cast<unsigned long long>(::getpid());
    }
    const size_t slash = target.rfind('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%012llx", random & 0xFFFFFFFFFFFFULL);
    // Hidden, and short enough for the file system's limit on name length.
    return parentFolder(target) + "/." + name.substr(0, 200) + suffix;
}

bool writeAll(int fd, std::string_view bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = EIO;
            }
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

FileReplacement::FileReplacement(std::string path, std::optional<unsigned> mode,
                                 Fallback fallback) noexcept
    : path_(std::move(path)), mode_(mode), fallback_(fallback)
{
}

FileReplacement::~FileReplacement()
{
    discard();
}

FileReplaceResult FileReplacement::open() noexcept
{
    discard();
    if (path_.empty()) {
        return failure(Step::CreateTemporary, ENOENT);
    }
    // Once the run's end has come, it changes none of the user's files any
    // more; a replacement already open goes on to its end.
    if (RunEnd::refusesChanges()) {
        return failure(Step::RunEnded, ECANCELED);
    }
    try {
        std::string target = path_;
        int error = 0;
        if (!followLinks(target, error)) {
            return failure(Step::CreateTemporary, error);
        }
        FileReplaceResult result = createTemporary(target);
        if (!result.succeeded() && fallback_ == Fallback::InPlace &&
            (result.error == EACCES || result.error == EPERM)) {
            result = openInPlace(target, result.error);
        }
        if (result.succeeded()) {
            folder_ = parentFolder(target);
            target_ = std::move(target);
        }
        return result;
    } catch (...) {
        discard();
        return failure(Step::CreateTemporary, ENOMEM);
    }
}

FileReplaceResult FileReplacement::createTemporary(const std::string& target)
{
    struct stat existing {};
    const bool replacing = ::stat(target.c_str(), &existing) == 0;
    if (replacing && S_ISDIR(existing.st_mode)) {
        return failure(Step::CreateTemporary, EISDIR);
    }
    // A new file without a mode of its own gets what the umask leaves of
    // 0666, as any file the user creates.
    const bool ownMode = mode_.has_value() || replacing;
    const unsigned mode = mode_.has_value() ? *mode_ : existing.st_mode & 07777;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = temporaryName(target);
        // Exclusive creation: never write through a file or link that
        // someone else put at this name.
        FileDescriptor fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                                 ownMode ? 0600 : 0666));
        if (!fd.valid()) {
            if (errno == EEXIST) {
                continue;
            }
            return failure(Step::CreateTemporary, errno);
        }
        if (replacing && ::fchown(fd.get(), existing.st_uid, existing.st_gid) != 0) {
            // Only a privileged process may give a file away; others keep their own.
        }
        if (ownMode && ::fchmod(fd.get(), mode) != 0) {
            const int error = errno;
            ::unlink(name.c_str());
            return failure(Step::CreateTemporary, error);
        }
        fd_ = fd.release();
        temporary_ = std::move(name);
        return {};
    }
    return failure(Step::CreateTemporary, EEXIST);
}

FileReplaceResult FileReplacement::openInPlace(const std::string& target, int refusal)
{
    // Not blocking, so that a FIFO at the path is refused rather than waited on.
    FileDescriptor fd(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat status {};
    if (!fd.valid() || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return failure(Step::CreateTemporary, refusal);
    }
    if (::ftruncate(fd.get(), 0) != 0) {
        return failure(Step::CreateTemporary, errno);
    }
    fd_ = fd.release();
    return {};
}

FileReplaceResult FileReplacement::write(std::string_view bytes) noexcept
{
    if (fd_ < 0) {
        return failure(Step::Write, EBADF);
    }
    if (!writeAll(fd_, bytes)) {
        return failure(Step::Write, errno);
    }
    return {};
}

FileReplaceResult FileReplacement::commit() noexcept
{
    if (fd_ < 0) {
        return failure(Step::Write, EBADF);
    }
    FileReplaceResult result;
    if (::fsync(fd_) != 0) {
        result = FileReplaceResult{Step::Write, errno};
    }
    if (::close(std::exchange(fd_, -1)) != 0 && result.succeeded()) {
        result = FileReplaceResult{Step::Close, errno};
    }
    if (!temporary_.empty()) {
        if (result.succeeded() && ::rename(temporary_.c_str(), target_.c_str()) != 0) {
            result = FileReplaceResult{Step::Rename, errno};
        }
        if (!result.succeeded()) {
            ::unlink(temporary_.c_str());
        }
        temporary_.clear();
    }
    if (!result.succeeded()) {
        return failure(result.failedStep, result.error);
    }
    const FileDescriptor folder(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid()) {
        ::fsync(folder.get());
    }
    return result;
}

void FileReplacement::discard() noexcept
{
    if (fd_ >= 0) {
        ::close(std::exchange(fd_, -1));
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

std::string followedPath(const std::string& path)
{
    std::string target = path;
    int error = 0;
    if (!followLinks(target, error)) {
        return std::string();
    }
    return target;
}

} // namespace Platform
