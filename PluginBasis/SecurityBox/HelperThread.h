#pragma once

#include "Common/Media/Callback.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Threads/Mutex.h"
#include "Common/Threads/Thread.h"
#include "SecurityBox/HelperTask.h"

#include <cstdint>
#include <optional>

namespace ZeroradaRudazazUdozar {

// The thread that runs one helper task and then reports its end through
// the finished callback.
class HelperThread : public SecurityApi::Thread {
public:
    using FinishedCallbackPtr =
        SecurityApi::HeapObjectPtr<SecurityApi::Callback<SecurityApi::NullType>>;

    // Makes the thread and starts it at once.
    static SecurityApi::HeapObjectPtr<HelperThread>
    create(const SecurityApi::HeapObjectPtr<HelperTask>& task, std::optional<uint32_t> guiThreadId,
           const FinishedCallbackPtr& finishedCallback);
    // Joins the thread first; a failing join is swallowed.
    ~HelperThread() override;

    // Asks the task to give up once the thread's id is known.
    void triggerStop();
    // No finished signal after this returns.
    void clearFinishedCallback();

protected:
    void run() override;

private:
    HelperThread(const SecurityApi::HeapObjectPtr<HelperTask>& task,
                 std::optional<uint32_t> guiThreadId, const FinishedCallbackPtr& finishedCallback);

    SecurityApi::HeapObjectPtr<SecurityApi::Mutex> monitor_;
    SecurityApi::HeapObjectPtr<HelperTask> task_;
    std::optional<uint32_t> guiThreadId_;
    FinishedCallbackPtr finishedCallback_;
};

} // namespace ZeroradaRudazazUdozar
