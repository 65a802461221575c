/*
 * Passes actions from the dialog to one worker through a single slot: setAction fills it under
 * lock_ and rings the bell, and run() empties it with waitForAction and carries the action out in
 * runStep. A failure comes back as hasError_ and errorText_, set before the step-done callback
 * runs. Two wake-ups are kept apart: the bell tells the worker of a new action or a stop, while a
 * notification of lock_ tells joinWithin that ended_ is set. stop() has to come before a wait for
 * the end, or an idle worker sleeps on.
 */
#include "PluginWorkerThread.h"

#include "Common/Exceptions/BaseException.h"
#include "Common/Threads/MutexLock.h"

#include <atomic>
#include <chrono>
#include <utility>

namespace ZeroradaRudazazUdozar {

namespace {

uint32_t nextSerialNumber()
{
    // Raised before it is read, so the first worker gets 1, and workers made on two threads at
    // once get different numbers.
    static std::atomic<uint32_t> counter{0};
    return ++counter;
}

} // namespace

PluginWorkerThread::PluginWorkerThread(StepDone stepDone)
    : lock_(SecurityApi::Mutex::create()), stepDone_(std::move(stepDone)),
      serialNumber_(nextSerialNumber())
{
}

PluginWorkerThread::~PluginWorkerThread()
{
    try {
        stop();
        join();
    } catch (...) {
        // A destructor that threw would end the process.
    }
}

void PluginWorkerThread::setAction(const GuiButtonCallbackPtr& action)
{
    {
        SecurityApi::MutexLock lock(lock_);
        nextAction_ = action;
    }
    ring();
}

GuiButtonCallbackPtr PluginWorkerThread::waitForAction()
{
    for (;;) {
        {
            SecurityApi::MutexLock lock(lock_);
            if (!running_) {
                return GuiButtonCallbackPtr();
            }
            if (nextAction_) {
                // Taking the action empties the slot under the same lock, so it is handed out once
                // and a setAction during the step fills the slot anew.
                return std::exchange(nextAction_, GuiButtonCallbackPtr());
            }
        }
        // A ring between the look above and this wait is kept by the bell.
        bell_.wait();
    }
}

void PluginWorkerThread::stop()
{
    {
        SecurityApi::MutexLock lock(lock_, SecurityApi::MutexLock::NotifyOnRelease);
        running_ = false;
    }
    ring();
}

void PluginWorkerThread::ring()
{
    bell_.ring();
}

bool PluginWorkerThread::hasError() const
{
    SecurityApi::MutexLock lock(lock_);
    return hasError_;
}

std::string PluginWorkerThread::takeError()
{
    SecurityApi::MutexLock lock(lock_);
    // Flag and text change under one lock, so a failure kept by the worker cannot fall between the
    // two and be lost.
    hasError_ = false;
    return std::exchange(errorText_, std::string());
}

void PluginWorkerThread::setExceptionHandler(ExceptionHandler handler)
{
    SecurityApi::MutexLock lock(lock_);
    exceptionHandler_ = std::move(handler);
}

void PluginWorkerThread::setLogger(SecurityApi::HeapObjectPtr<Logger> logger)
{
    SecurityApi::MutexLock lock(lock_);
    logger_ = std::move(logger);
}

bool PluginWorkerThread::joinWithin(uint32_t milliseconds)
{
    if (!getThreadId()) {
        return true;
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    {
        SecurityApi::MutexLock lock(lock_);
        // Other notifications of the lock (a new action) wake this wait too.
        while (!ended_) {
            const auto now = std::chrono::steady_clock::now();
            // ended_ is looked at before the clock, so an end during the last wait still counts.
            // With 0 milliseconds this is a single look at ended_.
            if (now >= deadline) {
                return false;
            }
            // Rounded up: the wait never ends before the limit.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
            lock_->waitFor(static_cast<uint32_t>(left.count()));
        }
    }
    // run() has returned: only the thread's own end is left to wait for.
    join();
    return true;
}

void PluginWorkerThread::run()
{
    currentAction_ = waitForAction();
    while (currentAction_) {
        runStep();
        currentAction_ = waitForAction();
    }
    SecurityApi::MutexLock lock(lock_, SecurityApi::MutexLock::NotifyOnRelease);
    ended_ = true;
}

void PluginWorkerThread::runStep()
{
    try {
        try {
            currentAction_.invoke();
        } catch (...) {
            SecurityApi::MutexLock lock(lock_);
            // Without a handler the exception goes on to the outer catch blocks. With one, only
            // what the handler throws gets there; if it returns normally, no error is kept.
            // Unwinding releases lock_ before keepError takes it again.
            if (!exceptionHandler_) {
                throw;
            }
            // The handler rethrows the pending exception to classify it.
            const ExceptionHandler handler = exceptionHandler_;
            handler->invoke();
        }
    } catch (const SecurityApi::BaseException& e) {
        keepError(e.getMessage());
        SecurityApi::HeapObjectPtr<Logger> logger;
        {
            SecurityApi::MutexLock lock(lock_);
            logger = logger_;
        }
        if (logger) {
            logger->error("Exception in WorkerThread");
            logger->logErrorException("", e);
        }
    } catch (...) {
        keepError("unknown error");
        SecurityApi::HeapObjectPtr<Logger> logger;
        {
            SecurityApi::MutexLock lock(lock_);
            logger = logger_;
        }
        if (logger) {
            logger->error("Unknown exception in WorkerThread");
        }
    }
    // Runs after failed steps too, with the error already kept and lock_ free, so the callback can
    // use takeError or setAction.
    if (stepDone_) {
        stepDone_->invoke();
    }
}

void PluginWorkerThread::keepError(const std::string& text)
{
    SecurityApi::MutexLock lock(lock_);
    hasError_ = true;
    errorText_ = text;
}

} // namespace ZeroradaRudazazUdozar
