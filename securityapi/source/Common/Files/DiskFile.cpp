/*
 * Reads, replaces, queries and deletes one file through POSIX calls. Each operation derives the
 * UTF-8 path afresh from the stored wide or narrow path, so no state is shared between calls
 * except the path itself. Reading and writing report failures as FileIoException, whereas the
 * yes/no queries and deletion turn them into false.
 */
#include "Common/Files/DiskFile.h"

#include "Common/Exceptions/FileIoException.h"
#include "Common/Exceptions/Raise.h"
#include "platform/FileDescriptor.h"
#include "platform/TextConversion.h"
#include "platform/UserFiles.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Common/DiskFile"};

// Path calls stop at the first NUL, while a std::string keeps what follows. Cutting here makes
// both forms name the same file: "a.key", NUL, "x" becomes "a.key".
std::string cutAtNul(std::string text)
{
    const size_t nul = text.find('\0');
    if (nul != std::string::npos) {
        text.resize(nul);
    }
    return text;
}

// Reads exactly `length` bytes; false when the file ends or fails first.
bool readAll(int fd, unsigned char* data, size_t length)
{
    while (length > 0) {
        const ssize_t got = ::read(fd, data, length);
        // A signal may interrupt the call before any byte arrives; that is no failure, so the read
        // is repeated.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        // A read may deliver less than asked: with 10 bytes wanted and 4 received, the next round
        // asks for 6 at the advanced position.
        data += got;
        length -= static_cast<size_t>(got);
    }
    return true;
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

// For messages, not for opening: the narrow path is returned as stored, without the cut at NUL or
// the conversion to UTF-8.
std::string DiskFile::getFileName() const
{
    if (!widePath_.empty()) {
        return Platform::utf16ToAnsi(widePath_);
    }
    return narrowPath_;
}

void DiskFile::readInto(ByteBuffer& buffer, uint32_t maxSize) const
{
    const std::string path = systemPath();
    Platform::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) {
        const int error = errno; // before anything else can change it
        raise<FileIoException>(kSource, MessageId::ErrorOpeningFileReadingInternalErrorcode,
                               getFileName(), std::to_string(error));
    }
    // The status comes from the open descriptor, so type and size belong to the file being read
    // even if the path is renamed meanwhile.
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        raise<FileIoException>(kSource, MessageId::ErrorReadingFile, getFileName());
    }
    // A folder opens on this system but is no file to read.
    if (S_ISDIR(status.st_mode)) {
        raise<FileIoException>(kSource, MessageId::ErrorOpeningFileReadingInternalErrorcode,
                               getFileName(), std::to_string(EISDIR));
    }
    // The sign is tested before the cast, which would turn a negative size into a huge one. Since
    // maxSize has 32 bits, a size that passes also fits the narrowing below.
    if (status.st_size < 0 || static_cast<uint64_t>(status.st_size) > maxSize) {
        raise<FileIoException>(kSource, MessageId::ErrorReadingFile, getFileName());
    }

    const uint32_t size = static_cast<uint32_t>(status.st_size);
    // Brings the used size to the file size: with 4 bytes used and a file of 10, it extends by 6;
    // with 10 used and a file of 4, it truncates to 4.
    if (buffer.size() < size) {
        buffer.extend(size - buffer.size());
    } else {
        buffer.truncate(size);
    }
    // A file that shrank since the size was taken fails here; bytes appended since then are not
    // read.
    if (!readAll(file.get(), buffer.data(), size)) {
        raise<FileIoException>(kSource, MessageId::ErrorReadingFile, getFileName());
    }
    // The descriptor is released from its wrapper and closed by hand, because a destructor could
    // not report a failing close.
    if (::close(file.release()) != 0) {
        raise<FileIoException>(kSource, MessageId::ErrorClosingFile);
    }
}

ByteArray DiskFile::read(uint32_t maxSize) const
{
    ByteBuffer buffer;
    readInto(buffer, maxSize);
    return buffer.toByteArray();
}

void DiskFile::write(const ByteArray& bytes) const
{
    const std::string path = systemPath();
    // The default argument is evaluated at each call, so the error carries the line that called
    // failOpen, not the line inside the lambda.
    const auto failOpen = [this](int error, SecurityApi::SourceLine where =
                                                SecurityApi::SourceLine::current()) {
        raise<FileIoException>({kSource, where},
                               MessageId::ErrorOpeningFileWritingInternalErrorcode, getFileName(),
                               std::to_string(error));
    };

    // A file that may not be written stays as it is, although the folder
    // would allow replacing it.
    struct stat status {};
    // When stat fails, for instance because the file does not exist yet, the access test is
    // skipped and the write goes on to create it. Otherwise errno comes from access, the last call
    // made.
    if (::stat(path.c_str(), &status) == 0 && ::access(path.c_str(), W_OK) != 0) {
        failOpen(errno);
    }

    // Key files hold private keys: whoever made the file, only its owner may
    // read the new content.
    using Step = Platform::FileReplaceResult::Step;
    const Platform::FileReplaceResult result = Platform::replaceFile(
        path, std::string_view(reinterpret_cast<const char*>(bytes.get()), bytes.size()), 0600);
    // Success is the one case that returns; each failed step listed raises its own message.
    switch (result.failedStep) {
    case Step::None:
        return;
    case Step::Write:
        raise<FileIoException>(kSource, MessageId::ErrorOpeningFileReadingWriting, getFileName());
    case Step::Close:
        raise<FileIoException>(kSource, MessageId::ErrorClosingFile);
    case Step::RunEnded:
        raise<FileIoException>(kSource,
                               "The run has ended; no file is written any more: " + getFileName());
    case Step::CreateTemporary:
    case Step::Rename:
        failOpen(result.error);
    }
}

// Opening tests read permission as well, so a file that is present but unreadable counts as false.
bool DiskFile::exists() const
{
    const std::string path = systemPath();
    const Platform::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    return file.valid() && ::fstat(file.get(), &status) == 0 && !S_ISDIR(status.st_mode);
}

bool DiskFile::isReadable() const
{
    return ::access(systemPath().c_str(), R_OK) == 0;
}

bool DiskFile::isWritable() const
{
    // Asks for read and write permission together; a file that can be written but not read gives
    // false.
    return ::access(systemPath().c_str(), R_OK | W_OK) == 0;
}

DiskFile::ModificationTime DiskFile::getModificationTime() const
{
    struct stat status {};
    struct tm local {};
    // The order matters: localtime_r may run only after stat has filled in the time.
    if (::stat(systemPath().c_str(), &status) != 0 ||
        ::localtime_r(&status.st_mtime, &local) == nullptr) {
        raise<FileIoException>(kSource, MessageId::ErrorReadingFile, getFileName());
    }
    // struct tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    return ModificationTime{
        static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint16_t>(local.tm_mon + 1),
        static_cast<uint16_t>(local.tm_mday),        static_cast<uint16_t>(local.tm_hour),
        static_cast<uint16_t>(local.tm_min),         static_cast<uint16_t>(local.tm_sec)};
}

// On a symbolic link, unlink removes the link and leaves its target; a missing file gives false.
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
