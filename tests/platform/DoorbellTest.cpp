#include "platform/Doorbell.h"
#include "support/ThreadState.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

using Platform::Doorbell;
using std::chrono::steady_clock;

namespace {

pid_t ownThreadId()
{
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

TEST(Doorbell, ARingBeforeTheWaitIsKeptForItAndTakenOnce)
{
    Doorbell bell;
    bell.ring();
    bell.ring();
    EXPECT_TRUE(bell.waitUntil(steady_clock::now() + std::chrono::seconds(30)));
    // Both rings came before the wait: they are one.
    EXPECT_FALSE(bell.waitUntil(steady_clock::now()));
}

TEST(Doorbell, ATimedWaitWithoutARingEndsAtItsTimeNotBefore)
{
    Doorbell bell;
    const steady_clock::time_point until = steady_clock::now() + std::chrono::milliseconds(20);
    EXPECT_FALSE(bell.waitUntil(until));
    EXPECT_GE(steady_clock::now(), until);
    // A time already gone returns at once; the bell still works after it.
    EXPECT_FALSE(bell.waitUntil(steady_clock::now() - std::chrono::seconds(1)));
    bell.ring();
    EXPECT_TRUE(bell.waitUntil(steady_clock::now() + std::chrono::seconds(30)));
}

// The ring reaches a thread that already sleeps in the kernel, for both
// kinds of wait.
TEST(Doorbell, ARingWakesAThreadThatSleeps)
{
    for (const bool timed : {false, true}) {
        SCOPED_TRACE(timed ? "timed wait" : "wait");
        Doorbell bell;
        std::atomic<pid_t> waiter{0};
        std::atomic<bool> woken{false};
        bool rung = false;
        std::thread thread([&] {
            waiter = ownThreadId();
            if (timed) {
                rung = bell.waitUntil(steady_clock::now() + std::chrono::seconds(60));
            } else {
                bell.wait();
                rung = true;
            }
            woken = true;
        });
        while (waiter == 0 || (!ZsTest::threadSleeps(waiter) && !woken)) {
            std::this_thread::yield();
        }
        EXPECT_FALSE(woken);
        bell.ring();
        thread.join();
        EXPECT_TRUE(rung);
    }
}

// Two threads hand a turn back and forth, each on its own bell; a ring that
// got lost between a look and a wait would leave both waiting for good (the
// time limit then ends the test with a failure).
TEST(Doorbell, NoRingIsLostBetweenTwoThreadsThatTakeTurns)
{
    constexpr int kTurns = 20000;
    Doorbell ping;
    Doorbell pong;
    std::atomic<int> turn{0};
    std::atomic<bool> stuck{false};
    const auto limit = [] { return steady_clock::now() + std::chrono::seconds(30); };
    std::thread other([&] {
        for (int i = 0; i < kTurns && !stuck; ++i) {
            while (turn.load() != 2 * i + 1) {
                if (!ping.waitUntil(limit())) {
                    stuck = true;
                    return;
                }
            }
            turn.store(2 * i + 2);
            pong.ring();
        }
    });
    for (int i = 0; i < kTurns && !stuck; ++i) {
        turn.store(2 * i + 1);
        ping.ring();
        while (turn.load() != 2 * i + 2 && !stuck) {
            if (!pong.waitUntil(limit())) {
                stuck = true;
            }
        }
    }
    other.join();
    EXPECT_FALSE(stuck);
    EXPECT_EQ(turn.load(), 2 * kTurns);
}

} // namespace
