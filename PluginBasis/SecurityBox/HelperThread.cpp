/*
 * Runs one task on a thread of its own and calls back when it has ended, whether it succeeded or
 * threw. The creator may ask the task to stop or withdraw the callback meanwhile.
 */
#include "SecurityBox/HelperThread.h"

#include "Common/Threads/MutexLock.h"

namespace ZeroradaRudazazUdozar {

HelperThread::HelperThread(const SecurityApi::HeapObjectPtr<HelperTask>& task,
                           std::optional<uint32_t> guiThreadId,
                           const FinishedCallbackPtr& finishedCallback)
    : monitor_(SecurityApi::Mutex::create()), task_(task), guiThreadId_(guiThreadId),
      finishedCallback_(finishedCallback)
{
}

SecurityApi::HeapObjectPtr<HelperThread>
HelperThread::create(const SecurityApi::HeapObjectPtr<HelperTask>& task,
                     std::optional<uint32_t> guiThreadId,
                     const FinishedCallbackPtr& finishedCallback)
{
    SecurityApi::HeapObjectPtr<HelperThread> thread(
        new HelperThread(task, guiThreadId, finishedCallback));
    // Started only after construction is complete, because run reads the members at once.
    thread->start();
    return thread;
}

HelperThread::~HelperThread()
{
    // The thread uses this object's members, so destruction waits for it; an exception leaving a
    // destructor would end the program.
    try {
        join();
    } catch (...) {
    }
}

void HelperThread::run()
{
    task_->setGuiThreadId(guiThreadId_);
    try {
        task_->run();
    } catch (...) {
        // The waiting caller would otherwise never learn that the task
        // ended, or why.
        task_->setEscapedFailure(std::current_exception());
    }
    // The mutex stays held during the callback. clearFinishedCallback therefore waits for a
    // running call, and none follows once it has returned.
    const SecurityApi::MutexLock lock(monitor_);
    if (finishedCallback_) {
        finishedCallback_->invoke();
    }
}

void HelperThread::triggerStop()
{
    const std::optional<uint32_t> id = getThreadId();
    // Without a known thread id the request is dropped, not kept for later.
    if (task_ && id) {
        task_->stop(*id);
    }
}

void HelperThread::clearFinishedCallback()
{
    const SecurityApi::MutexLock lock(monitor_);
    finishedCallback_ = nullptr;
}

} // namespace ZeroradaRudazazUdozar
