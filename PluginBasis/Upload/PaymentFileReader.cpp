/*
 * Opens a file, checks it and later loads it whole, all through one descriptor that the object
 * owns and closes. The constructor signals refusal by leaving descriptor_ at -1, which isReadable
 * and read both test. A reader serves one successful read, since reading moves the descriptor's
 * offset and nothing rewinds it.
 */
#include "Upload/PaymentFileReader.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZeroradaRudazazUdozar {

PaymentFileReader::PaymentFileReader(const std::string& path)
{
    if (path.empty()) {
        return;
    }
    // Without O_NONBLOCK the open of a pipe waits for a writer.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0 ||
        static_cast<uint64_t>(status.st_size) > MaximumSize) {
        ::close(descriptor);
        return;
    }
    descriptor_ = descriptor;
    size_ = static_cast<uint64_t>(status.st_size);
}

PaymentFileReader::~PaymentFileReader()
{
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

bool PaymentFileReader::read(SecurityApi::ByteArray& result)
{
    if (descriptor_ < 0) {
        return false;
    }
    // The cast loses nothing, since the constructor refused sizes above 2^31.
    SecurityApi::ByteArray bytes(static_cast<uint32_t>(size_), 0);
    uint64_t done = 0;
    while (done < size_) {
        const ssize_t count = ::read(descriptor_, bytes.get() + done, size_ - done);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return false;
        }
        if (count == 0) {
            break; // the file shrank since it was opened
        }
        done += static_cast<uint64_t>(count);
    }
    // Cuts off the part that was never filled: 100 bytes at opening and 60 read means remove(60,
    // 40).
    if (done < size_) {
        bytes.remove(static_cast<uint32_t>(done), static_cast<uint32_t>(size_ - done));
    }
    result.moveFrom(bytes);
    return true;
}

} // namespace ZeroradaRudazazUdozar
