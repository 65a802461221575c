/*
 * Reads, replaces, inspects and deletes one file through POSIX calls, with its path given as ANSI
 * or UTF-16 text. Each file operation converts the stored path to UTF-8 afresh and closes what it
 * opened before it returns. Writing fills a temporary file in the target's folder, syncs it and
 * renames it over the target, so a reader sees the old content or the new, not a mix. Failed reads
 * and writes raise FileIoException, while the existence, access and delete calls answer with a
 * bool.
 */
#include "Common/DiskFile.h"

#include "Common/FileIoException.h"
#include "Common/Raise.h"
#include "platform/TextConversion.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Common/DiskFile"};

// Closes the descriptor on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) noexcept : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const noexcept { return fd_; }
    // Closes now; returns the close result (0 on success).
    int close() noexcept { return ::close(std::exchange(fd_, -1)); }

private:
    // Negative when the open failed or after close(), so the destructor does not close a number
    // the system may have given out again.
    int fd_;
};

// Removes the temporary file unless the write got through.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
    ~TemporaryFile()
    {
        if (!path_.empty()) {
            ::unlink(path_.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& path() const noexcept { return path_; }
    void keep() noexcept { path_.clear(); }

private:
    std::string path_;
};

// System calls stop at the first NUL anyway; cutting here makes the folder and name split in
// write() work on the same path.
std::string cutAtNul(std::string text)
{
    const size_t nul = text.find('\0');
    if (nul != std::string::npos) {
        text.resize(nul);
    }
    return text;
}

// Writes all bytes; false when the system takes fewer.
bool writeAll(int fd, const unsigned char* data, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        // A signal that arrives before any byte is moved gives EINTR, and the call is repeated.
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

// Reads exactly `length` bytes; false when the file ends or fails first.
bool readAll(int fd, unsigned char* data, size_t length)
{
    while (length > 0) {
        const ssize_t got = ::read(fd, data, length);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Here 0 is the end of the file, met early if it shrank after its size was taken.
        if (got <= 0) {
            return false;
        }
        data += got;
        length -= static_cast<size_t>(got);
    }
    return true;
}

// A name part that another writer of the same file will not pick. Drawn
// without opening a file, so it works when no descriptor is left.
std::string randomSuffix()
{
    static std::atomic<uint64_t> counter{0};
    uint64_t value = 0;
    // With GRND_NONBLOCK the call fails instead of waiting for the random source; process id and
    // time serve then.
    if (::getrandom(&value, sizeof value, GRND_NONBLOCK) != sizeof value) {
        value = (uint64_t(::getpid()) << 32) ^ uint64_t(std::time(nullptr));
    }
    // Keeps two names of one process apart even when the fallback gives the same value twice
    // within a second.
    value ^= counter.fetch_add(1) * 0x9E3779B97F4A7C15ull;
    static const char digits[] = "0123456789abcdef";
    std::string suffix;
    // Uses the low 48 bits, lowest four first: a value ending in 0x2F starts the suffix with "f2".
    for (int i = 0; i < 12; ++i) {
        suffix += digits[(value >> (4 * i)) & 15];
    }
    return suffix;
}

} // namespace

DiskFile::DiskFile(std::string narrowPath) : narrowPath_(std::move(narrowPath)) {}

DiskFile::DiskFile(std::u16string widePath) : widePath_(std::move(widePath)) {}

DiskFile::~DiskFile() = default;

std::string DiskFile::systemPath() const
{
    if (!widePath_.empty()) {
        return cutAtNul(Platform::utf16ToUtf8(widePath_));
    }
    return cutAtNul(Platform::ansiToUtf8(narrowPath_));
}

std::string DiskFile::getFileName() const
{
    if (!widePath_.empty()) {
        return Platform::utf16ToAnsi(widePath_);
    }
    return narrowPath_;
}

// On success the buffer holds exactly the file's bytes and nothing of its old content. When
// reading fails it is already resized and may hold part of the file.
void DiskFile::readInto(ByteBuffer& buffer) const
{
    const std::string path = systemPath();
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        const int error = errno; // before anything else can change it
        raise<FileIoException>(kSource, MessageId::ErrorOpeningFileReadingInternalErrorcode,
                               getFileName(), std::to_string(error));
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        raise<FileIoException>(kSource, MessageId::ErrorReadingFile, getFileName());
    }
    // A folder opens on this system but is no file to read.
    if (S_ISDIR(status.st_mode)) {
        raise<FileIoException>(kSource, MessageId::ErrorOpeningFileReadingInternalErrorcode,
                               getFileName(), std::to_string(EISDIR));
    }
    // Buffer sizes have 32 bits, so a file of 4294967296 bytes or more is refused instead of being
    // cut by the cast below.
    if (status.st_size < 0 ||
        static_cast<uint64_t>(status.st_size) > std::numeric_limits<uint32_t>::max()) {
        raise<FileIoException>(kSource, MessageId::ErrorReadingFile, getFileName());
    }

    const uint32_t size = static_cast<uint32_t>(status.st_size);
    if (buffer.size() < size) {
        buffer.extend(size - buffer.size());
    } else {
        buffer.truncate(size);
    }
    if (!readAll(file.get(), buffer.data(), size)) {
        raise<FileIoException>(kSource, MessageId::ErrorReadingFile, getFileName());
    }
    if (file.close() != 0) {
        raise<FileIoException>(kSource, MessageId::ErrorClosingFile);
    }
}

ByteArray DiskFile::read() const
{
    ByteBuffer buffer;
    readInto(buffer);
    return buffer.toByteArray();
}

void DiskFile::write(const ByteArray& bytes) const
{
    std::string target = systemPath();
    // The default argument is evaluated at the call, so the exception names the step that failed
    // and not this lambda.
    const auto failOpen = [this](int error,
                                 std::source_location where = std::source_location::current()) {
        raise<FileIoException>({kSource, where},
                               MessageId::ErrorOpeningFileWritingInternalErrorcode, getFileName(),
                               std::to_string(error));
    };

    // Through a symbolic link the file it names is replaced, not the link.
    struct stat status {};
    if (::lstat(target.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        if (char* resolved = ::realpath(target.c_str(), nullptr)) {
            target = resolved;
            std::free(resolved);
        }
    }
    // stat overwrites what lstat stored, so the mode and owner copied below are those of the file
    // being replaced.
    const bool replacing = ::stat(target.c_str(), &status) == 0;
    // A file that may not be written stays as it is, although the folder
    // would allow replacing it.
    if (replacing && ::access(target.c_str(), W_OK) != 0) {
        failOpen(errno);
    }

    const size_t slash = target.rfind('/');
    // The slash stays with the folder: "/a/b.txt" gives "/a/" and "b.txt", a bare "b.txt" an empty
    // folder. The temporary file must lie beside the target because rename cannot cross file
    // systems.
    const std::string folder =
        slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // Hidden, and short enough for the file system's name limit.
    const std::string tempStem = folder + "." + name.substr(0, 200) + ".tmp-";

    std::string tempPath;
    int fd = -1;
    for (int attempt = 0;; ++attempt) {
        tempPath = tempStem + randomSuffix();
        // O_EXCL refuses an existing name, so another writer's temporary file is not opened. A
        // collision draws a new suffix; another error, or the 101st collision, raises.
        fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            break;
        }
        if (errno != EEXIST || attempt >= 100) {
            failOpen(errno);
        }
    }
    Descriptor file(fd);
    // When a later step up to the rename raises, this removes the temporary file and the target
    // keeps its old content.
    TemporaryFile temporary(tempPath);

    if (replacing) {
        // Keep who may read the file: its mode and, where allowed, its owner.
        ::fchmod(file.get(), status.st_mode & 07777);
        if (::fchown(file.get(), status.st_uid, status.st_gid) != 0) {
            // Only a privileged process may give files away; others keep their own.
        }
    }
    // The data must reach the disk before the rename, or a crash could leave the target name on an
    // incomplete file.
    if (!writeAll(file.get(), bytes.get(), bytes.size()) || ::fsync(file.get()) != 0) {
        raise<FileIoException>(kSource, MessageId::ErrorOpeningFileReadingWriting, getFileName());
    }
    if (file.close() != 0) {
        raise<FileIoException>(kSource, MessageId::ErrorClosingFile);
    }
    if (::rename(temporary.path().c_str(), target.c_str()) != 0) {
        failOpen(errno);
    }
    // The temporary name is gone after the rename, so the destructor has nothing left to unlink.
    temporary.keep();

    // Make the rename itself durable; the new content is complete either way.
    Descriptor directory(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) {
        ::fsync(directory.get());
    }
}

// Needs a successful open for reading, so a file that is there but may not be read gives false, as
// does a folder.
bool DiskFile::exists() const
{
    const std::string path = systemPath();
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    return file.get() >= 0 && ::fstat(file.get(), &status) == 0 && !S_ISDIR(status.st_mode);
}

bool DiskFile::isReadable() const
{
    // access goes by the real user id, not the effective one, and a folder can pass too.
    return ::access(systemPath().c_str(), R_OK) == 0;
}

bool DiskFile::isWritable() const
{
    // Asks for both permissions, so a file that can be written but not read gives false.
    return ::access(systemPath().c_str(), R_OK | W_OK) == 0;
}

DiskFile::ModificationTime DiskFile::getModificationTime() const
{
    struct stat status {};
    struct tm local {};
    if (::stat(systemPath().c_str(), &status) != 0 ||
        ::localtime_r(&status.st_mtime, &local) == nullptr) {
        raise<FileIoException>(kSource, MessageId::ErrorReadingFile, getFileName());
    }
    // Local time in the process's time zone, with the offsets of tm undone: tm_year 124 and tm_mon
    // 0 become 2024 and 1.
    return ModificationTime{
        static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint16_t>(local.tm_mon + 1),
        static_cast<uint16_t>(local.tm_mday),        static_cast<uint16_t>(local.tm_hour),
        static_cast<uint16_t>(local.tm_min),         static_cast<uint16_t>(local.tm_sec)};
}

// False covers a file that was not there as well as one that could not be removed. For a symbolic
// link, unlink removes the link and not the file it names.
bool DiskFile::remove() const
{
    return ::unlink(systemPath().c_str()) == 0;
}

bool DiskFile::fileExists(const std::u16string& widePath)
{
    return DiskFile(widePath).exists();
}

bool DiskFile::deleteFile(const std::string& narrowPath)
{
    return DiskFile(narrowPath).remove();
}

} // namespace SecurityApi
