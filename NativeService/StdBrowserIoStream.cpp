#include "StdBrowserIoStream.h"

#include "BrowserCommunicationException.h"
#include "Common/Exceptions/Raise.h"

#include "platform/PipeSignalGuard.h"
#include "platform/TerminationSignals.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <limits>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"NativeService/StdBrowserIoStream"};

[[noreturn]] void fail(const std::string& message,
                       SecurityApi::SourceLine where = SecurityApi::SourceLine::current())
{
    SecurityApi::raise<BrowserCommunicationException>({kSource, where}, message);
}

// Lets a pipe hold more of what is written to it before the writer has to
// wait: a large message goes out in many frames, and with the usual 64 KiB
// the host would stop at every few of them until the browser has read. The
// largest size the system grants is taken, up to 1 MiB; a pipe that stays
// as it was works all the same, only with more waits.
void enlargePipe(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode)) {
        return;
    }
    constexpr int kLargest = 1 << 20;
    constexpr int kUsual = 1 << 16;
    const int current = ::fcntl(fd, F_GETPIPE_SZ);
    for (int size = kLargest; size > std::max(current, kUsual); size /= 2) {
        if (::fcntl(fd, F_SETPIPE_SZ, size) >= 0) {
            return;
        }
    }
}

} // namespace

StdBrowserIoStream::StdBrowserIoStream(int stopFd)
    : StdBrowserIoStream(STDIN_FILENO, STDOUT_FILENO, stopFd)
{
    enlargePipe(outputFd_);
}

StdBrowserIoStream::StdBrowserIoStream(int inputFd, int outputFd, int stopFd)
    : inputFd_(inputFd), outputFd_(outputFd), stopFd_(stopFd)
{
    // A process that ignores SIGPIPE (the native host does) needs no guard
    // around each write, which would cost three system calls a message.
    struct sigaction current {};
    pipeSignalIgnored_ =
        ::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void StdBrowserIoStream::write(const std::string& text)
{
    // A length that does not fit the prefix would desynchronise every
    // later frame; such a text is refused rather than written.
    if (text.size() > std::numeric_limits<uint32_t>::max()) {
        fail("Browser communication failed. Message to long: " + std::to_string(text.size()) +
             " byte");
    }
    const auto length = static_cast<uint32_t>(text.size());
    std::array<unsigned char, 4> prefix = {
        static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8),
        static_cast<unsigned char>(length >> 16), static_cast<unsigned char>(length >> 24)};

    std::optional<Platform::PipeSignalGuard> guard;
    if (!pipeSignalIgnored_) {
        guard.emplace();
    }
    std::array<iovec, 2> parts = {iovec{prefix.data(), prefix.size()},
                                  iovec{const_cast<char*>(text.data()), text.size()}};
    size_t first = 0;
    while (first < parts.size()) {
        // A stop while the browser does not read: the frame is dropped, as
        // for a browser that has gone.
        if (stopFd_ >= 0 && !waitUntilReady(outputFd_, POLLOUT)) {
            return;
        }
        const ssize_t written =
            ::writev(outputFd_, &parts[first], static_cast<int>(parts.size() - first));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && waitUntilReady(outputFd_, POLLOUT)) {
                continue;
            }
            if (errno == EPIPE && guard) {
                guard->noteBrokenPipe();
            }
            return; // the browser has gone; the next read says so
        }
        auto rest = static_cast<size_t>(written);
        while (first < parts.size() && rest >= parts[first].iov_len) {
            rest -= parts[first].iov_len;
            ++first;
        }
        if (first < parts.size()) {
            parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + rest;
            parts[first].iov_len -= rest;
        }
    }
}

std::string StdBrowserIoStream::read()
{
    std::array<unsigned char, 4> prefix{};
    readExactly(reinterpret_cast<char*>(prefix.data()), prefix.size());
    const uint32_t length =
        static_cast<uint32_t>(prefix[0]) | static_cast<uint32_t>(prefix[1]) << 8 |
        static_cast<uint32_t>(prefix[2]) << 16 | static_cast<uint32_t>(prefix[3]) << 24;
    if (length == 0) {
        fail("Browser communication failed. Empty message received");
    }
    if (length > kMaximumMessageLength) {
        fail("Browser communication failed. Message to long: " + std::to_string(length) + " byte");
    }
    std::string text(length, '\0');
    readExactly(text.data(), text.size());
    return text;
}

bool StdBrowserIoStream::waitForInput(int32_t timeoutMilliseconds)
{
    // What was read ahead is input already; otherwise the descriptor's
    // readiness is the stream's. A hang-up or an error counts as input: the
    // read reports it.
    if (readAheadStart_ < readAheadEnd_) {
        return true;
    }
    // A stop counts as input too: the read then ends the run.
    std::array<pollfd, 2> entries = {pollfd{inputFd_, POLLIN, 0}, pollfd{stopFd_, POLLIN, 0}};
    return ::poll(entries.data(), stopFd_ >= 0 ? 2 : 1,
                  timeoutMilliseconds < 0 ? 0 : timeoutMilliseconds) > 0;
}

void StdBrowserIoStream::readExactly(char* buffer, size_t count)
{
    size_t done = takeReadAhead(buffer, count);
    while (done < count) {
        // Looked at before every read, so a stop that comes just before the
        // read cannot leave it waiting for input that never comes.
        if (stopFd_ >= 0 && !waitUntilReady(inputFd_, POLLIN)) {
            failStopped();
        }
        // A short rest (a prefix, a small message) is read together with
        // whatever follows it, so that one read brings prefix and text;
        // a long one goes straight to its place.
        const bool intoReadAhead = count - done < readAhead_.size();
        char* const target = intoReadAhead ? readAhead_.data() : buffer + done;
        const size_t room = intoReadAhead ? readAhead_.size() : count - done;
        const ssize_t got = ::read(inputFd_, target, room);
        if (got > 0) {
            if (intoReadAhead) {
                readAheadStart_ = 0;
                readAheadEnd_ = static_cast<size_t>(got);
                done += takeReadAhead(buffer + done, count - done);
            } else {
                done += static_cast<size_t>(got);
            }
            continue;
        }
        if (got == 0) {
            fail("Browser communication failed. Browser disconnected (EOF)");
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (waitUntilReady(inputFd_, POLLIN)) {
                continue;
            }
            failStopped();
        }
        fail("Browser communication failed. IO error while reading message");
    }
}

bool StdBrowserIoStream::waitUntilReady(int fd, short events) const
{
    std::array<pollfd, 2> entries = {pollfd{fd, events, 0}, pollfd{stopFd_, POLLIN, 0}};
    for (;;) {
        const int result = ::poll(entries.data(), stopFd_ >= 0 ? 2 : 1, -1);
        if (result < 0 && errno == EINTR) {
            continue;
        }
        if (result > 0 && entries[1].revents != 0) {
            return false;
        }
        // Ready, or the wait itself failed: the read or write reports it.
        return true;
    }
}

void StdBrowserIoStream::failStopped() const
{
    fail("Browser communication failed. Stopped by signal " +
         std::to_string(Platform::TerminationSignals::signalNumber()));
}

size_t StdBrowserIoStream::takeReadAhead(char* buffer, size_t count)
{
    const size_t taken = std::min(count, readAheadEnd_ - readAheadStart_);
    char* const from = readAhead_.data() + readAheadStart_;
    std::copy_n(from, taken, buffer);
    // A message may carry typed input (a PIN): no copy of it stays behind.
    std::fill_n(from, taken, '\0');
    readAheadStart_ += taken;
    return taken;
}

} // namespace ZeroradaRudazazUdozar
