#include "Timer.h"

#include "Common/Objects/HeapObjectWeakPtr.h"
#include "Common/Threads/MutexLock.h"
#include "platform/ProcessLifetime.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace ZeroradaRudazazUdozar {

namespace {

// The living timers by window-timer id. Windows keeps its timers per
// process, and a tick taken from the queue names its timer only by id, so
// the lookup is process-wide too; it holds the timers weakly, and a timer
// leaves it in its destructor.
class TimerRegistry {
public:
    static TimerRegistry& instance()
    {
        static Platform::ProcessLifetime<TimerRegistry> registry;
        return registry.get();
    }

    void add(uintptr_t id, Timer* timer)
    {
        std::lock_guard lock(mutex_);
        timers_[id] = SecurityApi::HeapObjectWeakPtr<Timer>(timer);
    }

    void remove(uintptr_t id)
    {
        std::lock_guard lock(mutex_);
        timers_.erase(id);
    }

    // A reference that keeps the timer alive while it fires; null once its
    // last reference has gone, even while its destructor runs.
    SecurityApi::HeapObjectPtr<Timer> find(uintptr_t id) const
    {
        std::lock_guard lock(mutex_);
        const auto found = timers_.find(id);
        return found == timers_.end() ? SecurityApi::HeapObjectPtr<Timer>() : found->second.lock();
    }

private:
    mutable std::mutex mutex_;
    std::unordered_map<uintptr_t, SecurityApi::HeapObjectWeakPtr<Timer>> timers_;
};

// Window timers take whole milliseconds.
uint32_t periodOf(double milliseconds)
{
    return static_cast<uint32_t>(std::min(milliseconds, 4294967295.0));
}

} // namespace

Timer::Timer(SecurityApi::HeapObjectPtr<WinHandle> window, TaskPoster taskPoster, Action afterFire)
    : lock_(SecurityApi::Mutex::create()), window_(std::move(window)),
      taskPoster_(std::move(taskPoster)), afterFire_(std::move(afterFire))
{
    TimerRegistry::instance().add(getId(), this);
}

Timer::~Timer()
{
    TimerRegistry::instance().remove(getId());
    SecurityApi::MutexLock lock(lock_);
    stopLocked();
}

void Timer::start(double delay, Action callback)
{
    begin(delay, -1.0, std::move(callback));
}

void Timer::startRepeating(double delay, double interval, Action callback)
{
    begin(delay, interval, std::move(callback));
}

void Timer::begin(double delay, double interval, Action callback)
{
    Arming arming;
    {
        SecurityApi::MutexLock lock(lock_);
        stopLocked();
        delay_ = delay;
        interval_ = interval;
        action_ = Task::create(std::move(callback));
        if (delay < 0.0 || !window_ || !taskPoster_) {
            return;
        }
        if (Platform::getWindowThreadId(window_->get()) == Platform::currentThreadId()) {
            // Already on the window thread: nothing to hand over.
            arm(delay);
            return;
        }
        armPending_ = true;
        arming = Arming{delay, generation_};
    }
    // Posted without the lock: the poster takes the queue's lock, which the
    // window thread holds while a task of the queue starts or stops us.
    taskPoster_->invoke(SecurityApi::makeHeapObject<Task::Impl1<Arming>>(
        SecurityApi::makeCallback<Timer, Arming>(this, &Timer::armQueued), arming));
}

void Timer::stop()
{
    SecurityApi::MutexLock lock(lock_);
    stopLocked();
}

bool Timer::isActive() const
{
    SecurityApi::MutexLock lock(lock_);
    return active_;
}

bool Timer::isRunning() const
{
    SecurityApi::MutexLock lock(lock_);
    return active_ || armPending_;
}

void Timer::armQueued(Arming arming)
{
    SecurityApi::MutexLock lock(lock_);
    if (arming.generation != generation_) {
        return; // stopped or started again since
    }
    armPending_ = false;
    arm(arming.milliseconds);
}

void Timer::arm(double milliseconds)
{
    if (milliseconds < 0.0 || !window_) {
        return;
    }
    Platform::setTimer(window_->get(), getId(), periodOf(milliseconds), &Timer::timerProc);
    active_ = true;
}

void Timer::stopLocked()
{
    ++generation_;
    armPending_ = false;
    if (active_) {
        Platform::killTimer(window_->get(), getId());
        active_ = false;
    }
}

void Timer::timerProc(Platform::WindowHandle window, uint32_t, uintptr_t timerId, uint32_t)
{
    if (timerId == 0) {
        return;
    }
    const SecurityApi::HeapObjectPtr<Timer> timer = TimerRegistry::instance().find(timerId);
    if (timer) {
        timer->fire(window);
    }
}

void Timer::fire(Platform::WindowHandle window)
{
    SecurityApi::HeapObjectPtr<Task> action;
    uint64_t generation = 0;
    {
        SecurityApi::MutexLock lock(lock_);
        if (!active_ || window_->get() != window) {
            return;
        }
        action = action_;
        generation = generation_;
    }
    // Neither runs under the lock: both take the dialog's lock, which a
    // thread may hold while it starts or stops this timer.
    if (action) {
        action->run();
    }
    if (afterFire_) {
        afterFire_->invoke();
    }
    SecurityApi::MutexLock lock(lock_);
    if (generation != generation_) {
        return; // the callback or another thread stopped or restarted us
    }
    if (interval_ >= 0.0) {
        // Setting the same window timer again replaces its period.
        arm(interval_);
    } else {
        stopLocked();
    }
}

} // namespace ZeroradaRudazazUdozar
