/*
 * Reads a zip archive from memory by giving minizip a set of file callbacks that work on the
 * container's own bytes and position. The constructor opens the archive, and the destructor closes
 * it. To read an entry, call locateFile, openCurrentFile, readCurrentFile until it returns 0, and
 * closeCurrentFile, in that order. All of these share one minizip handle with a single current
 * entry, and failing result codes are turned into ZipException by fail.
 */
#include "Dialog/ZipContainer.h"

#include "Common/Exceptions/Raise.h"
#include "Dialog/ZipException.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include <unzip.h>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSourceFile{"PluginBasis/MinizipAccess"};

std::string failureText(const char* function, int result)
{
    std::string text = std::string("Function '") + function + "' failed: ";
    switch (result) {
    case UNZ_EOF:
        return text + "error=UNZ_EOF";
    case UNZ_ERRNO: {
        // Copied at once, because the string building below may itself change errno.
        const int error = errno;
        return text + "errno=" + std::to_string(error) + " (" + std::strerror(error) + ")";
    }
    case UNZ_END_OF_LIST_OF_FILE:
        return text + "error=UNZ_END_OF_LIST_OF_FILE";
    case UNZ_PARAMERROR:
        return text + "error=UNZ_PARAMERROR";
    case UNZ_BADZIPFILE:
        return text + "error=UNZ_BADZIPFILE";
    case UNZ_INTERNALERROR:
        return text + "error=UNZ_INTERNALERROR";
    case UNZ_CRCERROR:
        return text + "error=UNZ_CRCERROR";
    default:
        return text + "error=" + std::to_string(result);
    }
}

// The default argument is evaluated at the call, so the exception names the line of the failed
// minizip call and not this function.
[[noreturn]] void fail(const char* function, int result,
                       SecurityApi::SourceLine where = SecurityApi::SourceLine::current())
{
    SecurityApi::raise<ZipException>({kSourceFile, where}, failureText(function, result));
}

} // namespace

// minizip passes the opaque pointer to open and hands open's result back as the stream. Both are
// the container itself, so there is no separate stream object to allocate or free, and being
// nested gives these functions access to its private members.
struct ZipContainer::Io {
    static voidpf ZCALLBACK open(voidpf opaque, const void* /*name*/, int /*mode*/)
    {
        auto* container = static_cast<ZipContainer*>(opaque);
        if (container != nullptr) {
            container->position_ = 0;
        }
        return container;
    }

    static uLong ZCALLBACK read(voidpf /*opaque*/, voidpf stream, void* buffer, uLong size)
    {
        auto* container = static_cast<ZipContainer*>(stream);
        if (container == nullptr || buffer == nullptr) {
            return 0;
        }
        const uint64_t length = container->bytes_.size();
        // With 100 bytes and position 90, a request for 20 gives 10. The position is tested first
        // because the unsigned subtraction would wrap round for one past the end.
        const uint64_t count = container->position_ >= length
                                   ? 0
                                   : std::min<uint64_t>(size, length - container->position_);
        if (count < size) {
            // minizip asks for more only when the archive is cut short; it
            // reports that as UNZ_ERRNO, so say what happened.
            errno = ENODATA;
        }
        // Leaves before the copy, so no pointer is formed from a position beyond the bytes.
        if (count == 0) {
            return 0;
        }
        std::memcpy(buffer, container->bytes_.get() + container->position_, count);
        container->position_ += count;
        return static_cast<uLong>(count);
    }

    static ZPOS64_T ZCALLBACK tell(voidpf /*opaque*/, voidpf stream)
    {
        const auto* container = static_cast<const ZipContainer*>(stream);
        return container == nullptr ? 0 : container->position_;
    }

    // A position past the end is allowed: reads there give 0 bytes.
    static long ZCALLBACK seek(voidpf /*opaque*/, voidpf stream, ZPOS64_T offset, int origin)
    {
        auto* container = static_cast<ZipContainer*>(stream);
        if (container == nullptr) {
            return 0;
        }
        switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET:
            container->position_ = offset;
            break;
        case ZLIB_FILEFUNC_SEEK_END:
            container->position_ = container->bytes_.size() + offset;
            break;
        // Other origins, in practice ZLIB_FILEFUNC_SEEK_CUR, move relative to the current
        // position.
        default:
            container->position_ += offset;
            break;
        }
        return 0;
    }

    // Nothing is released here, because the bytes belong to the container and outlive the handle.
    static int ZCALLBACK close(voidpf /*opaque*/, voidpf /*stream*/) { return 0; }
    static int ZCALLBACK testError(voidpf /*opaque*/, voidpf /*stream*/) { return 0; }
};

ZipContainer::ZipContainer(const SecurityApi::ByteArray& archive) : bytes_(archive)
{
    zlib_filefunc64_def functions{};
    functions.zopen64_file = &Io::open;
    functions.zread_file = &Io::read;
    // The archive is opened for reading, so no write function is supplied.
    functions.zwrite_file = nullptr;
    functions.ztell64_file = &Io::tell;
    functions.zseek64_file = &Io::seek;
    functions.zclose_file = &Io::close;
    functions.zerror_file = &Io::testError;
    functions.opaque = this;
    // The name is a label: it reaches Io::open, which ignores it. Opening already reads through
    // the callbacks, so bytes_ and position_ must be initialised by now.
    handle_ = unzOpen2_64("ZipContainer", &functions);
    if (handle_ == nullptr) {
        SecurityApi::raise<ZipException>(kSourceFile, "ZIP file content is invalid");
    }
}

ZipContainer::~ZipContainer()
{
    // bytes_ is destroyed after this body, so the callbacks still have their data while unzClose
    // runs. Its result is dropped; closeCurrentFile is the place where a wrong checksum is
    // reported.
    if (handle_ != nullptr) {
        unzClose(handle_);
    }
}

bool ZipContainer::locateFile(const std::string& name)
{
    // In unzLocateFile 1 compares with letter case, 2 without it, and 0 leaves the choice to the
    // platform's default.
    constexpr int kIgnoreCase = 2;
    const int result = unzLocateFile(handle_, name.c_str(), kIgnoreCase);
    // A missing entry is an ordinary answer, so it is separated from the real failures before they
    // throw.
    if (result == UNZ_END_OF_LIST_OF_FILE) {
        return false;
    }
    if (result != UNZ_OK) {
        fail("unzLocateFile", result);
    }
    return true;
}

void ZipContainer::openCurrentFile()
{
    const int result = unzOpenCurrentFile(handle_);
    if (result != UNZ_OK) {
        fail("unzOpenCurrentFile", result);
    }
}

// Taken from the archive's directory, so the entry need not be open. It is a declared value, not a
// count of unpacked bytes.
uint64_t ZipContainer::getCurrentFileSize()
{
    unz_file_info64 info{};
    const int result = unzGetCurrentFileInfo64(handle_, &info, nullptr, 0, nullptr, 0, nullptr, 0);
    if (result != UNZ_OK) {
        fail("unzGetCurrentFileInfo64", result);
    }
    return info.uncompressed_size;
}

// One call may deliver less than asked: a length of 3000000000 is cut to 2147483647. Callers
// therefore repeat it until it returns 0.
uint32_t ZipContainer::readCurrentFile(void* buffer, uint32_t length)
{
    // minizip reports the count as an int.
    const auto request = static_cast<unsigned>(std::min<uint32_t>(length, INT_MAX));
    const int result = unzReadCurrentFile(handle_, buffer, request);
    // Negative results are errors, while 0 is the normal end of the entry and must not throw.
    if (result < 0) {
        fail("unzReadCurrentFile", result);
    }
    return static_cast<uint32_t>(result);
}

void ZipContainer::closeCurrentFile()
{
    const int result = unzCloseCurrentFile(handle_);
    if (result != UNZ_OK) {
        fail("unzCloseCurrentFile", result);
    }
}

} // namespace ZeroradaRudazazUdozar
