#include "support/ManualWindowClock.h"

namespace ZsTest {

class ManualWindowClock::Clock : public Platform::WindowClock {
public:
    uint64_t now() const override
    {
        std::lock_guard lock(mutex_);
        return now_;
    }

    void waitUntil(Platform::Doorbell& bell, std::unique_lock<std::mutex>& lock, uint64_t) override
    {
        {
            std::lock_guard own(mutex_);
            ++waits_;
        }
        waitBegun_.notify_all();
        // Only a move of the clock or a new message ends it; the caller
        // checks its deadline again.
        lock.unlock();
        bell.wait();
        lock.lock();
    }

    void advance(uint64_t milliseconds)
    {
        std::lock_guard lock(mutex_);
        now_ += milliseconds;
    }

    void awaitWaits(uint64_t count) const
    {
        std::unique_lock lock(mutex_);
        waitBegun_.wait(lock, [&] { return waits_ >= count; });
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable waitBegun_;
    // Far from zero, so that nothing mistakes the start for "no time".
    uint64_t now_ = 1000000;
    uint64_t waits_ = 0;
};

ManualWindowClock::ManualWindowClock()
    : clock_(std::make_shared<Clock>()), previous_(Platform::setWindowClock(clock_))
{
}

ManualWindowClock::~ManualWindowClock()
{
    Platform::setWindowClock(previous_);
}

uint64_t ManualWindowClock::now() const
{
    return clock_->now();
}

void ManualWindowClock::advance(uint64_t milliseconds)
{
    clock_->advance(milliseconds);
    Platform::notifyWindowClockMoved();
}

void ManualWindowClock::awaitWaits(uint64_t count) const
{
    clock_->awaitWaits(count);
}

} // namespace ZsTest
