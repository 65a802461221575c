// Timers and the clock they run on: setting and killing window and thread
// timers, which of them is due, and calling a timer's procedure. The timers
// and the clock live in the window table, guarded by WindowTable::mutex;
// timer procedures are called without it.
#include "platform/WindowTable.h"

#include <algorithm>

namespace Platform {

using namespace WindowInternals;

namespace WindowInternals {

bool nextTimerMessage(WindowTable& t, std::thread::id thread, WindowMessage& message, bool remove)
{
    const uint64_t now = t.clock->now();
    Timer* earliest = nullptr;
    TimerKey earliestKey;
    for (auto& [key, timer] : t.timers) {
        if (timer.thread == thread && timer.due <= now &&
            (earliest == nullptr || timer.due < earliest->due)) {
            earliest = &timer;
            earliestKey = key;
        }
    }
    if (earliest == nullptr) {
        return false;
    }
    message = WindowMessage{handleOf(earliestKey.first), MessageTimer, earliestKey.second,
                            reinterpret_cast<intptr_t>(earliest->procedure)};
    if (remove) {
        earliest->due = now + earliest->period;
    }
    return true;
}

uint64_t nextTimerDue(const WindowTable& t, std::thread::id thread)
{
    uint64_t due = WindowClockNever;
    for (const auto& [key, timer] : t.timers) {
        if (timer.thread == thread) {
            due = std::min(due, timer.due);
        }
    }
    return due;
}

void dispatchTimerMessage(const WindowMessage& message)
{
    const auto procedure = reinterpret_cast<TimerProcedure>(message.lParam);
    uint32_t tickCount = 0;
    {
        WindowTable& t = table();
        std::lock_guard lock(t.mutex);
        // The timer may have been killed since its message was taken.
        const auto timer = t.timers.find(TimerKey{idOf(message.window), message.wParam});
        if (timer == t.timers.end() || timer->second.procedure != procedure) {
            return;
        }
        tickCount = static_cast<uint32_t>(t.clock->now());
    }
    procedure(message.window, MessageTimer, message.wParam, tickCount);
}

} // namespace WindowInternals

std::shared_ptr<WindowClock> setWindowClock(std::shared_ptr<WindowClock> clock)
{
    WindowTable& t = table();
    std::shared_ptr<WindowClock> previous;
    {
        std::lock_guard lock(t.mutex);
        previous = std::exchange(t.clock,
                                 clock ? std::move(clock) : std::make_shared<SteadyWindowClock>());
    }
    notifyMessageChanged(t);
    return previous;
}

void notifyWindowClockMoved()
{
    WindowTable& t = table();
    // Taking the lock orders the notice after a waiter's check of the clock.
    {
        std::lock_guard lock(t.mutex);
    }
    notifyMessageChanged(t);
}

uintptr_t setTimer(WindowHandle window, uintptr_t timerId, uint32_t period,
                   TimerProcedure procedure)
{
    WindowTable& t = table();
    {
        std::lock_guard lock(t.mutex);
        Timer timer;
        if (window != nullptr) {
            const Window* w = find(t, window);
            if (w == nullptr) {
                return 0;
            }
            timer.thread = w->thread;
        } else {
            timer.thread = std::this_thread::get_id();
            timerId = t.nextThreadTimerId++;
        }
        timer.procedure = procedure;
        timer.period = std::max(period, TimerMinimumPeriod);
        timer.due = t.clock->now() + timer.period;
        t.timers.insert_or_assign(TimerKey{idOf(window), timerId}, timer);
    }
    notifyMessageChanged(t);
    return timerId;
}

bool killTimer(WindowHandle window, uintptr_t timerId)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    if (t.timers.erase(TimerKey{idOf(window), timerId}) == 0) {
        lastError = WindowErrorInvalidParameter;
        return false;
    }
    return true;
}

} // namespace Platform
