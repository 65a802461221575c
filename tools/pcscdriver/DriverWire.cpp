#include "DriverWire.h"

#include <cerrno>

#include <sys/socket.h>

namespace PcscDriver {

namespace {

// Repeats one transfer call until every byte is through; a call that a
// signal interrupts is tried again, an end or error of the peer is false.
template <class Byte, class Transfer> bool transferAll(Byte* bytes, size_t size, Transfer transfer)
{
    while (size > 0) {
        const ssize_t n = transfer(bytes, size);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool sendAll(int socket, const void* data, size_t size)
{
    return transferAll(static_cast<const uint8_t*>(data), size,
                       [socket](const uint8_t* bytes, size_t count) {
                           return send(socket, bytes, count, MSG_NOSIGNAL);
                       });
}

bool receiveAll(int socket, void* data, size_t size)
{
    return transferAll(static_cast<uint8_t*>(data), size, [socket](uint8_t* bytes, size_t count) {
        return recv(socket, bytes, count, 0);
    });
}

} // namespace PcscDriver
