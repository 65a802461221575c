#include "platform/WindowClock.h"

#include <chrono>

namespace Platform {

uint64_t SteadyWindowClock::now() const
{
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
}

void SteadyWindowClock::waitUntil(std::condition_variable& condition,
                                  std::unique_lock<std::mutex>& lock, uint64_t deadline)
{
    if (deadline == WindowClockNever) {
        condition.wait(lock);
        return;
    }
    const std::chrono::steady_clock::time_point until{
        std::chrono::milliseconds(static_cast<int64_t>(deadline))};
    condition.wait_until(lock, until);
}

} // namespace Platform
