#include "platform/Doorbell.h"

#include <cerrno>
#include <ctime>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Platform {

namespace {

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) &&
                  std::atomic<uint32_t>::is_always_lock_free,
              "the kernel waits on the word itself");

uint32_t* wordOf(std::atomic<uint32_t>& state)
{
    return reinterpret_cast<uint32_t*>(&state);
}

// Sleeps while the word holds the value, until woken or, with a time, until
// the monotonic clock (the steady clock's) reaches it; false on time-out.
bool sleepWhile(std::atomic<uint32_t>& state, uint32_t value, const timespec* until)
{
    const long result =
        until == nullptr
            ? ::syscall(SYS_futex, wordOf(state), FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0)
            : ::syscall(SYS_futex, wordOf(state), FUTEX_WAIT_BITSET_PRIVATE, value, until, nullptr,
                        FUTEX_BITSET_MATCH_ANY);
    return result == 0 || errno != ETIMEDOUT;
}

} // namespace

void Doorbell::ring() noexcept
{
    if (state_.exchange(Rung, std::memory_order_acq_rel) == Sleeping) {
        ::syscall(SYS_futex, wordOf(state_), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
    }
}

void Doorbell::wait() noexcept
{
    waitUntil(std::chrono::steady_clock::time_point::max());
}

bool Doorbell::waitUntil(std::chrono::steady_clock::time_point until) noexcept
{
    uint32_t expected = Quiet;
    if (state_.compare_exchange_strong(expected, Sleeping, std::memory_order_acq_rel)) {
        const bool forever = until == std::chrono::steady_clock::time_point::max();
        timespec at{};
        if (!forever) {
            const auto sinceStart =
                std::chrono::duration_cast<std::chrono::nanoseconds>(until.time_since_epoch());
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceStart);
            at.tv_sec = static_cast<time_t>(seconds.count());
            at.tv_nsec = static_cast<long>((sinceStart - seconds).count());
        }
        // A wake-up without a ring (or an interrupted wait) sleeps again.
        while (state_.load(std::memory_order_acquire) == Sleeping) {
            if (!sleepWhile(state_, Sleeping, forever ? nullptr : &at)) {
                expected = Sleeping;
                if (state_.compare_exchange_strong(expected, Quiet, std::memory_order_acq_rel)) {
                    return false;
                }
                // Rung just as the time came: the ring counts.
            }
        }
    }
    // Taken back by a read-modify-write: a plain store could land after a
    // ring that came in meanwhile and wipe it, while the caller's next look
    // (a load ordered after the store only by release) still saw the state
    // from before that ring; both sides would then wait for good.
    state_.exchange(Quiet, std::memory_order_acq_rel);
    return true;
}

} // namespace Platform
