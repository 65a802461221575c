#pragma once

#include "BrowserCallbacksWrapper.h"
#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Threads/Mutex.h"
#include "Core/BrowserCallbacks.h"
#include "Dialog/Task.h"
#include "WinHandle.h"

#include <cstdint>
#include <deque>

namespace ZeroradaRudazazUdozar {

// The window layer of a drawn dialog. So far its task queue: every thread
// hands work for the window thread to it, and the window thread runs the
// queue when the queue's message (MessageRunTasks) arrives and after every
// other message. It also carries the host's browser services, queued onto
// the window thread.
class EventDispatcher : public SecurityApi::HeapObject {
public:
    // The message that tells the window thread to run the queue.
    static constexpr uint32_t MessageRunTasks = Platform::MessageUser + 1;

    // On the dialog's window, with the host's own HTTP services.
    EventDispatcher(SecurityApi::HeapObjectPtr<WinHandle> window,
                    BrowserCallbacks::HttpGetService httpGet,
                    BrowserCallbacks::HttpPostService httpPost,
                    BrowserCallbacks::HttpPostXmlService httpPostXml);
    // Tasks still queued are released without running.
    ~EventDispatcher() override;

    // Any thread: appends the task and wakes the window thread.
    void postTask(SecurityApi::HeapObjectPtr<Task> task);
    // Window thread: runs the queue until it is empty, in one batch; tasks
    // that the batch queues on this thread run in it too. A task that
    // throws ends the batch, leaving the rest queued.
    void runTasks();
    // Any thread: through the task poster, which drops the task once the
    // dispatcher is gone.
    void submitTask(SecurityApi::HeapObjectPtr<Task> task);
    // Any thread: has the window repainted whole, from the window thread.
    void requestPaint();
    // Window thread.
    void invalidateWindow();

    // Bound weakly to postTask.
    const TaskPoster& getTaskPoster() const noexcept { return taskPoster_; }
    // The host's services as the mode is to use them.
    const SecurityApi::HeapObjectPtr<BrowserCallbacksWrapper>& getBrowserCallbacks() const noexcept
    {
        return browserCallbacks_;
    }
    const SecurityApi::HeapObjectPtr<WinHandle>& getWindow() const noexcept { return window_; }

private:
    SecurityApi::HeapObjectPtr<WinHandle> window_;
    SecurityApi::HeapObjectPtr<SecurityApi::Mutex> taskLock_;
    std::deque<SecurityApi::HeapObjectPtr<Task>> tasks_;
    TaskPoster taskPoster_;
    SecurityApi::HeapObjectPtr<BrowserCallbacksWrapper> browserCallbacks_;
};

} // namespace ZeroradaRudazazUdozar
