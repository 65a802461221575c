#pragma once

#include "platform/Doorbell.h"

#include <cstdint>
#include <memory>
#include <mutex>

// The one clock of the window system: timers fall due by it, message waits
// time out by it and the tick count handed to timer procedures comes from it.
// A test installs a clock it moves by hand, so that nothing in it sleeps.
namespace Platform {

class WindowClock {
public:
    virtual ~WindowClock() = default;

    // Milliseconds since a fixed start; never goes back.
    virtual uint64_t now() const = 0;
    // Releases the caller's lock and sleeps on the bell until it rings or
    // now() reaches the deadline, then takes the lock again; may return
    // early, so callers check again.
    virtual void waitUntil(Doorbell& bell, std::unique_lock<std::mutex>& lock,
                           uint64_t deadline) = 0;
    // For a wait in poll() (a thread that waits for sockets too): how many
    // milliseconds of real time it may sleep before now() may reach the
    // deadline; -1 to sleep until woken, as a clock moved by hand wakes the
    // waits after each move.
    virtual int pollTimeout(uint64_t deadline) const;
};

// Deadline of a wait without a time-out.
inline constexpr uint64_t WindowClockNever = UINT64_MAX;

// The system's monotonic clock, used unless another one is installed.
class SteadyWindowClock : public WindowClock {
public:
    uint64_t now() const override;
    void waitUntil(Doorbell& bell, std::unique_lock<std::mutex>& lock, uint64_t deadline) override;
    int pollTimeout(uint64_t deadline) const override;
};

// Installs the clock of the window system (null puts the steady clock back)
// and returns the one it replaces. Every wait re-checks against the new one.
std::shared_ptr<WindowClock> setWindowClock(std::shared_ptr<WindowClock> clock);
// Wakes every message wait so it reads the clock again; a clock whose time
// moves without the waits noticing calls it after each move.
void notifyWindowClockMoved();

} // namespace Platform
