/*
 * Holds the bound and the pause of a retry loop, while the loop itself is the caller's.
 */
#include "CardCommon/CardRetryPolicy.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace SecurityApi {

CardRetryPolicy::CardRetryPolicy()
    : CardRetryPolicy(kDefaultAttempts, kDefaultInterval, [](std::chrono::milliseconds interval) {
          std::this_thread::sleep_for(interval);
      })
{
}

// Zero or negative attempts become 1, so allowsAnother(1) is then false.
CardRetryPolicy::CardRetryPolicy(int32_t attempts, std::chrono::milliseconds interval, Pause pause)
    : attempts_(std::max<int32_t>(attempts, 1)), interval_(interval), pause_(std::move(pause))
{
}

void CardRetryPolicy::pause() const
{
    // An empty Pause means no wait; calling it would throw std::bad_function_call.
    if (pause_) {
        pause_(interval_);
    }
}

} // namespace SecurityApi
