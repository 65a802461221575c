/*
 * Lets one caller wait for a task on a helper thread, with three flags guarded by one monitor.
 * invokeOnHelperThread claims the invoker through running_, starts the thread and sleeps until
 * finished_ or terminationRequested_ is set; onHelperThreadFinished and
 * notifyAboutPluginTermination set these and wake it. After a termination request it asks the task
 * to stop, waits for a limited time, then joins or abandons the thread. After construction the
 * flags are read and written only under monitor_.
 */
#include "SecurityBox/HelperThreadInvoker.h"

#include "Common/Exceptions/SimpleException.h"
#include "Common/Media/Callback.h"
#include "Common/Threads/MutexLock.h"
#include "SecurityBox/HelperThread.h"
#include "SecurityBox/PluginTerminationException.h"

#include <chrono>

namespace ZeroradaRudazazUdozar {

namespace {
constexpr const char* kSourceFile = "pluginbasis\\HelperThreadInvoker";
} // namespace

HelperThreadInvoker::HelperThreadInvoker(std::optional<uint32_t> guiThreadId)
    : guiThreadId_(guiThreadId), monitor_(SecurityApi::Mutex::create())
{
}

HelperThreadInvoker::~HelperThreadInvoker() = default;

void HelperThreadInvoker::debug(const std::string& text) const
{
    if (logger_) {
        logger_->debug(text);
    }
}

void HelperThreadInvoker::invokeOnHelperThread(const SecurityApi::HeapObjectPtr<HelperTask>& task)
{
    debug("HelperThreadInvoker::invokeOnHelperThread");
    {
        const SecurityApi::MutexLock lock(monitor_);
        if (running_) {
            throw SecurityApi::SimpleException("helper thread already running", __LINE__,
                                               kSourceFile);
        }
        // Claimed under the same lock as the check, so two callers cannot both pass. finished_
        // still holds the previous run's result and would end the wait below at once.
        running_ = true;
        finished_ = false;
    }
    const HelperThread::FinishedCallbackPtr callback =
        SecurityApi::makeCallback<HelperThreadInvoker, SecurityApi::NullType>(
            this, &HelperThreadInvoker::onHelperThreadFinished);
    SecurityApi::HeapObjectPtr<HelperThread> thread;
    try {
        thread = HelperThread::create(task, guiThreadId_, callback);
    } catch (...) {
        // Without this reset a failed start would leave the invoker busy, and each later call
        // would be refused.
        const SecurityApi::MutexLock lock(monitor_);
        running_ = false;
        throw;
    }

    bool terminated = false;
    {
        const SecurityApi::MutexLock lock(monitor_);
        while (!finished_ && !terminationRequested_) {
            monitor_->wait();
        }
        // If both flags are set by the time the wait ends, the finish wins and the run counts as a
        // normal one.
        terminated = terminationRequested_ && !finished_;
    }
    bool abandoned = false;
    if (terminated) {
        debug("HelperThreadInvoker: HelperThread::triggerStop");
        thread->triggerStop();
        // A task that does not give up must not hold the plug-in's
        // shutdown for ever.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(stopTimeoutMs_);
        const SecurityApi::MutexLock lock(monitor_);
        // The time left is taken anew from the fixed deadline, so an early wake-up does not extend
        // it: with 10000 ms, a wake-up after 4000 ms leaves 6000.
        while (!finished_) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !monitor_->waitFor(static_cast<uint32_t>(left.count()))) {
                abandoned = !finished_;
                break;
            }
        }
    }
    if (abandoned) {
        debug("HelperThreadInvoker: abandoning the helper thread");
        thread->terminate();
    } else {
        thread->join();
    }
    // Outside the invoker's monitor: an abandoned thread may be about to
    // signal its end while holding its own monitor.
    thread->clearFinishedCallback();
    {
        const SecurityApi::MutexLock lock(monitor_);
        running_ = false;
    }
    debug("HelperThreadInvoker::invokeOnHelperThread FINISHED");
    if (terminated) {
        throw PluginTerminationException("plugin termination requested", __LINE__, kSourceFile);
    }
    // Reached only after a join, since an abandoned run has already thrown above.
    if (const std::exception_ptr failure = task->getEscapedFailure()) {
        std::rethrow_exception(failure);
    }
}

void HelperThreadInvoker::onHelperThreadFinished()
{
    const SecurityApi::MutexLock lock(monitor_);
    finished_ = true;
    monitor_->notify();
}

void HelperThreadInvoker::notifyAboutPluginTermination()
{
    // Traced only while a helper task is busy: at the end of a process the
    // trace may be gone already, and an idle invoker has nothing to tell.
    if (isRunning()) {
        debug("HelperThreadInvoker::notifyAboutPluginTermination");
    }
    // isRunning has released the monitor by now; a change in between affects only the trace.
    const SecurityApi::MutexLock lock(monitor_);
    terminationRequested_ = true;
    monitor_->notify();
}

bool HelperThreadInvoker::isRunning() const
{
    const SecurityApi::MutexLock lock(monitor_);
    return running_;
}

bool HelperThreadInvoker::isTerminationRequested() const
{
    const SecurityApi::MutexLock lock(monitor_);
    return terminationRequested_;
}

} // namespace ZeroradaRudazazUdozar
