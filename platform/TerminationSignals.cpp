#include "platform/TerminationSignals.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace Platform {

namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGHUP, SIGINT};

// What the handler may touch: the write end of the pipe and the number of
// the signal that came. Process-wide by nature, as the signals are.
std::atomic<int> signalPipe{-1};
std::atomic<int> receivedSignal{0};
std::array<struct sigaction, kSignals.size()> previousActions{};

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free atomics");

extern "C" void noteTerminationSignal(int signal)
{
    const int savedErrno = errno;
    int expected = 0;
    if (receivedSignal.compare_exchange_strong(expected, signal)) {
        const char byte = 1;
        // The pipe is non-blocking and written once: this cannot wait.
        [[maybe_unused]] const ssize_t written = ::write(signalPipe.load(), &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals()
{
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    readFd_ = ends[0];
    writeFd_ = ends[1];
    receivedSignal.store(0);
    signalPipe.store(writeFd_);
    struct sigaction action {};
    action.sa_handler = noteTerminationSignal;
    sigemptyset(&action.sa_mask);
    for (const int each : kSignals) {
        sigaddset(&action.sa_mask, each);
    }
    // No SA_RESTART: a wait that the signal interrupts returns, and the
    // caller looks at the descriptor.
    action.sa_flags = 0;
    for (size_t i = 0; i < kSignals.size(); ++i) {
        ::sigaction(kSignals[i], &action, &previousActions[i]);
    }
    installed_ = true;
}

TerminationSignals::~TerminationSignals()
{
    if (installed_) {
        for (size_t i = 0; i < kSignals.size(); ++i) {
            ::sigaction(kSignals[i], &previousActions[i], nullptr);
        }
        signalPipe.store(-1);
    }
    if (readFd_ >= 0) {
        ::close(readFd_);
    }
    if (writeFd_ >= 0) {
        ::close(writeFd_);
    }
}

int TerminationSignals::signalNumber() noexcept
{
    return receivedSignal.load();
}

} // namespace Platform
