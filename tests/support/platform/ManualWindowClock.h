#pragma once

#include "platform/WindowClock.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace ZsTest {

// A window clock that moves only when the test moves it. While an object
// lives it is the window system's clock; the clock it replaced comes back
// at its end.
class ManualWindowClock {
public:
    ManualWindowClock();
    ~ManualWindowClock();
    ManualWindowClock(const ManualWindowClock&) = delete;
    ManualWindowClock& operator=(const ManualWindowClock&) = delete;

    uint64_t now() const;
    // Moves the clock on and wakes the waits that it reached.
    void advance(uint64_t milliseconds);
    // Blocks until that many waits in all have begun on this clock, so that a
    // test moves the clock only once a wait on another thread is under way.
    void awaitWaits(uint64_t count) const;

private:
    class Clock;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<Platform::WindowClock> previous_;
};

} // namespace ZsTest
