#pragma once

#include "DrawnDialog/Timer.h"
#include "DrawnDialog/TimerFactory.h"

#include "Common/Objects/HeapObjectPtr.h"
#include "Dialog/Task.h"
#include "WinHandle.h"
#include "support/ManualWindowClock.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

namespace ZsTest {

// The window thread of a drawn dialog for element tests: a window on the
// manual clock and a task queue that any thread may fill and that the test
// thread, as the window thread, runs between messages. Timers made by its
// factory arm through that queue and fire when the test moves the clock.
class WindowThreadRig {
public:
    WindowThreadRig();
    ~WindowThreadRig();
    WindowThreadRig(const WindowThreadRig&) = delete;
    WindowThreadRig& operator=(const WindowThreadRig&) = delete;

    const SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::WinHandle>& window() const noexcept
    {
        return window_;
    }
    // Appends to the queue; any thread.
    const ZeroradaRudazazUdozar::TaskPoster& taskPoster() const noexcept { return poster_; }
    SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::TimerFactory>
    timerFactory(ZeroradaRudazazUdozar::Timer::Action afterFire = nullptr) const;

    size_t queuedTasks() const;
    // Runs the queued tasks, those they queue included; returns how many.
    size_t runTasks();
    // Runs the queue, then handles every message the window's queue gives
    // now, running the task queue after each, as the dialog's window does.
    void pump();
    // Moves the clock on and pumps.
    void advance(uint64_t milliseconds);
    // Moves the clock on by steps of that size up to the total, pumping
    // after each, as a message loop that wakes at every tick would.
    void advanceInSteps(uint64_t total, uint64_t step);

    ManualWindowClock& clock() noexcept { return clock_; }

private:
    ManualWindowClock clock_;
    SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::WinHandle> window_;
    mutable std::mutex mutex_;
    std::deque<SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::Task>> queue_;
    ZeroradaRudazazUdozar::TaskPoster poster_;
};

} // namespace ZsTest
