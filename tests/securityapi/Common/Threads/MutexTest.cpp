#include "Common/Threads/Mutex.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Threads/MutexLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace SecurityApi;
using Clock = std::chrono::steady_clock;

namespace {
// Bound for waits that must succeed: a fault fails the test instead of
// hanging it.
constexpr uint32_t kLong = 10000;
} // namespace

TEST(Mutex, NotifyWithoutWaiterIsDropped)
{
    HeapObjectPtr<Mutex> monitor = Mutex::create();
    MutexLock lock(monitor);
    monitor->notify();
    const Clock::time_point before = Clock::now();
    EXPECT_FALSE(monitor->waitFor(100));
    EXPECT_GE(Clock::now() - before, std::chrono::milliseconds(100));
}

TEST(Mutex, WaitReleasesEveryNestingLevelAndRestoresIt)
{
    HeapObjectPtr<Mutex> monitor = Mutex::create();
    bool workerRan = false;
    monitor->lock();
    monitor->lock();
    monitor->lock();
    std::thread worker([&] {
        MutexLock lock(monitor, MutexLock::NotifyOnRelease);
        workerRan = true;
    });
    // The worker can only get in if the wait gave up all three levels.
    while (!workerRan) {
        ASSERT_TRUE(monitor->waitFor(kLong));
    }
    worker.join();

    // Still held three times by this thread: another thread may not unlock,
    // and the fourth unlock here is refused.
    std::thread intruder([&] { EXPECT_THROW(monitor->unlock(), SimpleException); });
    intruder.join();
    monitor->unlock();
    monitor->unlock();
    monitor->unlock();
    EXPECT_THROW(monitor->unlock(), SimpleException);
    EXPECT_THROW(monitor->notify(), SimpleException);
    EXPECT_THROW(monitor->waitFor(1), SimpleException);
}

TEST(Mutex, NotificationsKeepTheOrderOfTurns)
{
    HeapObjectPtr<Mutex> monitor = Mutex::create();
    constexpr int kRounds = 200;
    int turn = 0; // even: main, odd: worker
    std::vector<int> log;
    std::thread worker([&] {
        MutexLock lock(monitor);
        for (int i = 1; i < 2 * kRounds; i += 2) {
            while (turn != i) {
                ASSERT_TRUE(monitor->waitFor(kLong));
            }
            log.push_back(i);
            ++turn;
            monitor->notify();
        }
    });
    {
        MutexLock lock(monitor);
        for (int i = 0; i < 2 * kRounds; i += 2) {
            while (turn != i) {
                ASSERT_TRUE(monitor->waitFor(kLong));
            }
            log.push_back(i);
            ++turn;
            monitor->notify();
        }
    }
    worker.join();
    ASSERT_EQ(log.size(), size_t(2 * kRounds));
    for (int i = 0; i < 2 * kRounds; ++i) {
        EXPECT_EQ(log[i], i);
    }
}

// A notifier that then waits itself must not take back its own
// notification: it belongs to the thread that was already waiting.
TEST(Mutex, NotificationGoesToTheThreadAlreadyWaiting)
{
    HeapObjectPtr<Mutex> monitor = Mutex::create();
    bool ready = false;
    bool workerNotified = false;
    monitor->lock();
    std::thread worker([&] {
        MutexLock workerLock(monitor);
        ready = true;
        monitor->notify();                        // releases main
        workerNotified = monitor->waitFor(kLong); // must not consume that
    });
    while (!ready) {
        EXPECT_TRUE(monitor->waitFor(kLong));
    }
    monitor->notify(); // the worker is waiting now
    monitor->unlock();
    worker.join();
    EXPECT_TRUE(workerNotified);
}

// A waiter that was released but has not got the lock back yet still counts
// as a waiter; a notification then finds nobody blocked and stays pending for
// the next wait, which returns at once.
TEST(Mutex, NotificationMeetingALeavingWaiterStaysPending)
{
    HeapObjectPtr<Mutex> monitor = Mutex::create();
    bool ready = false;
    bool workerNotified = false;
    monitor->lock();
    std::thread worker([&] {
        MutexLock workerLock(monitor);
        ready = true;
        monitor->notify();
        workerNotified = monitor->waitFor(kLong);
    });
    while (!ready) {
        EXPECT_TRUE(monitor->waitFor(kLong));
    }
    monitor->notify(); // releases the worker, which now needs the lock
    monitor->notify(); // nobody blocked: pending
    monitor->notify(); // counts as one with the previous
    EXPECT_TRUE(monitor->waitFor(kLong));
    EXPECT_FALSE(monitor->waitFor(0));
    monitor->unlock();
    worker.join();
    EXPECT_TRUE(workerNotified);
}

// A waiter whose time ran out while the notifier held the lock: the
// notification either reached it in time or stays pending for the next wait.
// It is never lost and never delivered twice. Rounds in which the waiter got
// the lock back before the notifier took it test nothing and are repeated.
TEST(Mutex, NotificationRacingATimeOutIsNeitherLostNorDoubled)
{
    int raced = 0;
    for (int attempt = 0; attempt < 500 && raced < 20; ++attempt) {
        HeapObjectPtr<Mutex> monitor = Mutex::create();
        bool ready = false;
        bool left = false;
        bool workerNotified = false;
        monitor->lock();
        std::thread worker([&] {
            MutexLock workerLock(monitor);
            ready = true;
            monitor->notify();
            workerNotified = monitor->waitFor(1);
            left = true;
        });
        while (!ready) {
            EXPECT_TRUE(monitor->waitFor(kLong));
        }
        // Let the worker's time-out expire while this thread holds the lock.
        const Clock::time_point until = Clock::now() + std::chrono::milliseconds(3);
        while (Clock::now() < until) {
            std::this_thread::yield();
        }
        if (left) {
            monitor->unlock();
            worker.join();
            continue;
        }
        ++raced;
        monitor->notify();
        const bool pendingForNext = monitor->waitFor(200);
        monitor->unlock();
        worker.join();
        EXPECT_NE(workerNotified, pendingForNext) << "attempt " << attempt;
    }
    EXPECT_GT(raced, 0);
}

TEST(Mutex, OneNotificationWakesExactlyOneWaiter)
{
    HeapObjectPtr<Mutex> monitor = Mutex::create();
    HeapObjectPtr<Mutex> registration = Mutex::create();
    int registered = 0;
    std::atomic<int> woken{0};
    auto waiter = [&] {
        MutexLock lock(monitor);
        {
            MutexLock reg(registration, MutexLock::NotifyOnRelease);
            ++registered;
        }
        if (monitor->waitFor(500)) {
            ++woken;
        }
    };
    std::thread a(waiter);
    std::thread b(waiter);
    {
        MutexLock reg(registration);
        while (registered < 2) {
            ASSERT_TRUE(registration->waitFor(kLong));
        }
    }
    {
        // Both registered while holding the monitor, so once it is free
        // again both are waiting.
        MutexLock lock(monitor);
        monitor->notify();
    }
    a.join();
    b.join();
    EXPECT_EQ(woken.load(), 1);
}

TEST(MutexLock, NotifiesBeforeReleasing)
{
    HeapObjectPtr<Mutex> monitor = Mutex::create();
    bool done = false;
    monitor->lock();
    std::thread worker([&] {
        MutexLock workerLock(monitor, MutexLock::NotifyOnRelease);
        done = true;
    });
    // Without the notification on release this would time out.
    EXPECT_TRUE(monitor->waitFor(kLong));
    EXPECT_TRUE(done);
    monitor->unlock();
    worker.join();
    EXPECT_EQ(monitor->getReferenceCount(), 1);
}
