#pragma once

#include <csignal>

namespace Platform {

// Keeps SIGPIPE away from the calling thread while it writes to a pipe, so
// that a reader that has gone does not end the whole program: the write
// fails with EPIPE instead. The signal is blocked for this thread only while
// the guard lives; one that a write raised (noteBrokenPipe()) is taken back
// out of the pending set before the old mask returns, unless it was pending
// already before.
class PipeSignalGuard {
public:
    PipeSignalGuard();
    ~PipeSignalGuard();
    PipeSignalGuard(const PipeSignalGuard&) = delete;
    PipeSignalGuard& operator=(const PipeSignalGuard&) = delete;

    // A write under the guard failed with EPIPE, so it raised SIGPIPE.
    void noteBrokenPipe() noexcept { brokenPipe_ = true; }

private:
    sigset_t pipeSignal_{};
    sigset_t previousMask_{};
    bool wasPending_ = false;
    bool brokenPipe_ = false;
};

} // namespace Platform
