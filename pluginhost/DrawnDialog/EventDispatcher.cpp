#include "EventDispatcher.h"

#include "Common/Threads/MutexLock.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

EventDispatcher::EventDispatcher(SecurityApi::HeapObjectPtr<WinHandle> window,
                                 BrowserCallbacks::HttpGetService httpGet,
                                 BrowserCallbacks::HttpPostService httpPost,
                                 BrowserCallbacks::HttpPostXmlService httpPostXml)
    : window_(std::move(window)), taskLock_(SecurityApi::Mutex::create()),
      taskPoster_(SecurityApi::makeCallback<EventDispatcher, SecurityApi::HeapObjectPtr<Task>>(
          this, &EventDispatcher::postTask)),
      browserCallbacks_(SecurityApi::makeHeapObject<BrowserCallbacksWrapper>(
          taskPoster_, std::move(httpGet), std::move(httpPost), std::move(httpPostXml)))
{
}

EventDispatcher::~EventDispatcher()
{
    browserCallbacks_ = nullptr;
    taskPoster_ = nullptr;
    std::deque<SecurityApi::HeapObjectPtr<Task>> dropped;
    {
        SecurityApi::MutexLock lock(taskLock_);
        dropped.swap(tasks_);
    }
    // Released outside the lock: a task's last release may run anything.
}

void EventDispatcher::postTask(SecurityApi::HeapObjectPtr<Task> task)
{
    if (!task) {
        return;
    }
    {
        SecurityApi::MutexLock lock(taskLock_);
        tasks_.push_back(std::move(task));
    }
    if (window_) {
        Platform::postMessage(window_->get(), MessageRunTasks, 0, 0);
    }
}

void EventDispatcher::runTasks()
{
    // Held for the whole batch: a worker that queues meanwhile waits, and
    // its wake-up message then finds the work done. The lock is re-entrant,
    // so a task that queues on this thread extends the batch.
    SecurityApi::MutexLock lock(taskLock_);
    while (!tasks_.empty()) {
        const SecurityApi::HeapObjectPtr<Task> task = std::move(tasks_.front());
        tasks_.pop_front();
        task->run();
    }
}

void EventDispatcher::submitTask(SecurityApi::HeapObjectPtr<Task> task)
{
    if (taskPoster_) {
        taskPoster_->invoke(std::move(task));
    }
}

void EventDispatcher::requestPaint()
{
    submitTask(Task::create(SecurityApi::makeCallback<EventDispatcher, SecurityApi::NullType>(
        this, &EventDispatcher::invalidateWindow)));
}

void EventDispatcher::invalidateWindow()
{
    if (!window_) {
        return;
    }
    Platform::invalidateRect(window_->get(), nullptr, false);
    Platform::postMessage(window_->get(), Platform::MessagePaint, 0, 0);
}

} // namespace ZeroradaRudazazUdozar
