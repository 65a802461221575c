/*
 * Remembers whether SIGPIPE was pending before blocking it; the mask belongs to a thread, so the
 * guard must end on the thread that made it.
 */
#include "platform/PipeSignalGuard.h"

#include <cerrno>
#include <ctime>

#include <pthread.h>

namespace Platform {

PipeSignalGuard::PipeSignalGuard()
{
    sigemptyset(&pipeSignal_);
    sigaddset(&pipeSignal_, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeSignal_, &previousMask_);
}

PipeSignalGuard::~PipeSignalGuard()
{
    if (brokenPipe_ && !wasPending_) {
        // A zero timeout only polls, so the destructor does not wait for a signal.
        const timespec noWait{};
        while (sigtimedwait(&pipeSignal_, nullptr, &noWait) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

} // namespace Platform
