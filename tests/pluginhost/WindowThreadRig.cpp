/*
 * Plays a dialog's window thread by hand: a poster appends tasks from any thread to a locked
 * queue, and the test thread runs them between window messages. Moving the clock makes timers due
 * and pumping delivers their messages, so advancing does both in that order.
 */
#include "WindowThreadRig.h"

#include "platform/WindowSystem.h"

#include <algorithm>
#include <utility>

namespace ZsTest {

using SecurityApi::HeapObjectPtr;
using ZeroradaRudazazUdozar::Task;

WindowThreadRig::WindowThreadRig()
{
    Platform::registerWindowClass(
        Platform::WindowClass{u"zs-window-thread-rig", Platform::defaultWindowProcedure, true});
    window_ = SecurityApi::makeHeapObject<ZeroradaRudazazUdozar::WinHandle>(
        Platform::createWindow(u"zs-window-thread-rig", u"rig", Platform::WindowStylePopup, 0, 0,
                               200, 100, nullptr),
        true);
    poster_ = HeapObjectPtr<SecurityApi::Callback<HeapObjectPtr<Task>>>(
        new SecurityApi::FunctionCallback<HeapObjectPtr<Task>>([this](HeapObjectPtr<Task> task) {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(task));
        }));
}

WindowThreadRig::~WindowThreadRig()
{
    // Timer factories share this poster, whose function captures the rig, so the shared object
    // itself is reset before the queue goes.
    poster_->reset();
    std::deque<HeapObjectPtr<Task>> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(queue_);
    }
    // The tasks are destroyed outside the lock, so a destructor that asks for the queue does not
    // block on it.
    dropped.clear();
    window_ = nullptr;
    Platform::WindowMessage message;
    // Messages left over could otherwise reach the next rig on this thread.
    while (Platform::peekMessage(message, true)) {
    }
}

SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::TimerFactory>
WindowThreadRig::timerFactory(ZeroradaRudazazUdozar::Timer::Action afterFire) const
{
    return SecurityApi::makeHeapObject<ZeroradaRudazazUdozar::TimerFactory>(window_, poster_,
                                                                            std::move(afterFire));
}

size_t WindowThreadRig::queuedTasks() const
{
    std::lock_guard lock(mutex_);
    return queue_.size();
}

size_t WindowThreadRig::runTasks()
{
    size_t count = 0;
    for (;;) {
        HeapObjectPtr<Task> task;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty()) {
                return count;
            }
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        // Runs without the lock, because the task may post another one and std::mutex is not
        // recursive.
        task->run();
        ++count;
    }
}

void WindowThreadRig::pump()
{
    runTasks();
    Platform::WindowMessage message;
    while (Platform::peekMessage(message, true)) {
        Platform::dispatchMessage(message);
        runTasks();
    }
}

void WindowThreadRig::advance(uint64_t milliseconds)
{
    clock_.advance(milliseconds);
    pump();
}

void WindowThreadRig::advanceInSteps(uint64_t total, uint64_t step)
{
    for (uint64_t done = 0; done < total;) {
        // The last step is cut to fit: 1999 in steps of 10 gives 199 full ones and one of 9. The
        // step must be above zero for the loop to end.
        const uint64_t next = std::min(step, total - done);
        advance(next);
        done += next;
    }
}

} // namespace ZsTest
