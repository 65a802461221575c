/*
 * Tells the time in milliseconds of the steady clock and turns deadlines on that scale into
 * sleeps, on a bell or in poll().
 */
#include "platform/WindowClock.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace Platform {

uint64_t SteadyWindowClock::now() const
{
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
}

int WindowClock::pollTimeout(uint64_t) const
{
    return -1;
}

int SteadyWindowClock::pollTimeout(uint64_t deadline) const
{
    if (deadline == WindowClockNever) {
        return -1;
    }
    const uint64_t current = now();
    // A deadline already passed gives 0; the unsigned subtraction would otherwise wrap to a huge
    // wait.
    const uint64_t left = deadline > current ? deadline - current : 0;
    return static_cast<int>(std::min<uint64_t>(left, std::numeric_limits<int>::max()));
}

void SteadyWindowClock::waitUntil(Doorbell& bell, std::unique_lock<std::mutex>& lock,
                                  uint64_t deadline)
{
    // The caller must hold the lock; it is let go so other threads can use what it guards during
    // the sleep.
    lock.unlock();
    if (deadline == WindowClockNever) {
        bell.wait();
    } else {
        bell.waitUntil(std::chrono::steady_clock::time_point{
            std::chrono::milliseconds(static_cast<int64_t>(deadline))});
    }
    lock.lock();
}

} // namespace Platform
