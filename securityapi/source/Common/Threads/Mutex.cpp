#include "Common/Threads/Mutex.h"

#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SimpleException.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace SecurityApi {

namespace {
constexpr ErrorSource kSource{"../securityapi/source/Common/Mutex"};
} // namespace

// The lock is built by hand over one internal mutex instead of using a
// recursive system mutex: a waiter must give up every nesting level it holds
// and take back the same number afterwards, which a condition variable on a
// recursive mutex cannot do.
//
// The notification works like an auto-reset event. A notification goes to
// the longest-waiting thread that is blocked at that moment; a thread that
// starts waiting later cannot take it away. When no thread is blocked (all
// registered waiters are on their way back into the lock, for example after
// a time-out), the notification stays pending and the next wait consumes it
// at once. All state below is guarded by guard_.
class Mutex::Impl final : public Mutex {
public:
    void lock() override
    {
        std::unique_lock<std::mutex> guard(guard_);
        const std::thread::id self = std::this_thread::get_id();
        if (depth_ != 0 && owner_ == self) {
            ++depth_;
            return;
        }
        lockFree_.wait(guard, [this] { return depth_ == 0; });
        owner_ = self;
        depth_ = 1;
    }

    void unlock() override
    {
        std::unique_lock<std::mutex> guard(guard_);
        requireOwner("unlock");
        if (--depth_ == 0) {
            owner_ = std::thread::id();
            wakeForFreeLock();
        }
    }

    void wait() override { waitUntil(nullptr); }

    bool waitFor(uint32_t milliseconds) override
    {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        return waitUntil(&deadline);
    }

    void notify() override
    {
        std::unique_lock<std::mutex> guard(guard_);
        requireOwner("notify");
        if (waiters_ <= 0) {
            return;
        }
        if (blocked_.empty()) {
            pending_ = true; // several pending notifications count as one
            return;
        }
        blocked_.front()->released = true;
        blocked_.pop_front();
        // The released thread needs the lock, which the caller still holds:
        // woken now, it would only block again on it. It is woken once the
        // lock is free.
        releasedWaiting_ = true;
    }

private:
    struct Blocked {
        bool released = false;
    };

    bool waitUntil(const std::chrono::steady_clock::time_point* deadline)
    {
        std::unique_lock<std::mutex> guard(guard_);
        requireOwner(deadline ? "waitFor" : "wait");
        ++waiters_;

        // Leave the lock at every level.
        const uint32_t savedDepth = depth_;
        depth_ = 0;
        owner_ = std::thread::id();
        wakeForFreeLock();

        bool notified = true;
        if (pending_) {
            pending_ = false;
        } else {
            Blocked me;
            blocked_.push_back(&me);
            if (deadline == nullptr) {
                event_.wait(guard, [&me] { return me.released; });
            } else if (!event_.wait_until(guard, *deadline, [&me] { return me.released; })) {
                blocked_.erase(std::find(blocked_.begin(), blocked_.end(), &me));
                notified = false;
            }
        }

        // Enter the lock again at the level the caller held.
        lockFree_.wait(guard, [this] { return depth_ == 0; });
        owner_ = std::this_thread::get_id();
        depth_ = savedDepth;
        --waiters_;
        return notified;
    }

    // The lock has just become free: a thread waiting to take it and every
    // thread released by a notification since the lock was taken may go on.
    void wakeForFreeLock()
    {
        if (releasedWaiting_) {
            releasedWaiting_ = false;
            // Each blocked thread checks its own flag; only the released ones leave.
            event_.notify_all();
        }
        lockFree_.notify_one();
    }

    // Waiting, notifying or unlocking without holding the lock would corrupt
    // the waiter count and the nesting level, so it is refused.
    void requireOwner(const char* operation) const
    {
        if (depth_ == 0 || owner_ != std::this_thread::get_id()) {
            raise<SimpleException>(kSource, std::string("Error in Mutex::") + operation +
                                                " (code=" + std::to_string(EPERM) + ")");
        }
    }

    std::mutex guard_;
    std::condition_variable lockFree_; // depth_ dropped to 0
    std::condition_variable event_;    // a blocked waiter was released
    std::thread::id owner_;
    uint32_t depth_ = 0;
    // Threads inside wait()/waitFor(), from registration until they hold the
    // lock again; notify() does nothing while it is 0.
    int32_t waiters_ = 0;
    std::deque<Blocked*> blocked_; // waiting for a notification, oldest first
    bool pending_ = false;
    // A notification released a blocked thread that has not been woken yet.
    bool releasedWaiting_ = false;
};

HeapObjectPtr<Mutex> Mutex::create()
{
    return HeapObjectPtr<Mutex>(new Impl());
}

} // namespace SecurityApi
