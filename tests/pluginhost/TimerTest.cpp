/*
 * Tests timers against a hand-moved clock, with the test thread playing the window thread.
 * Starting a timer from another thread only queues an arming task; the rig runs it, the clock is
 * moved, and the due tick comes through the message queue to the callback. Most callbacks write to
 * a log, and the factory's own action adds "after" to the fixture's log, which shows whether and
 * in what order they ran.
 */
#include "DrawnDialog/Timer.h"
#include "DrawnDialog/TimerFactory.h"
#include "WindowThreadRig.h"

#include "Common/Media/Callback.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

using Log = std::vector<std::string>;

Timer::Action noting(const std::shared_ptr<Log>& log, std::string entry)
{
    return Timer::Action(new SecurityApi::FunctionCallback<SecurityApi::NullType>(
        [log, entry](SecurityApi::NullType) { log->push_back(entry); }));
}

Timer::Action running(std::function<void()> body)
{
    return Timer::Action(new SecurityApi::FunctionCallback<SecurityApi::NullType>(
        [body = std::move(body)](SecurityApi::NullType) { body(); }));
}

// Joining before returning keeps the tests deterministic: the body has finished, and variables it
// captured by reference are still alive.
void onAnotherThread(const std::function<void()>& body)
{
    std::thread worker(body);
    worker.join();
}

// The member order matters: the factory's initializer uses both rig and log, and on destruction
// the factory goes before the rig that made it.
class Timers : public ::testing::Test {
protected:
    ZsTest::WindowThreadRig rig;
    std::shared_ptr<Log> log = std::make_shared<Log>();
    HeapObjectPtr<TimerFactory> factory = rig.timerFactory(noting(log, "after"));
};

TEST_F(Timers, AOneShotTimerStartedOnTheWorkerArmsOnlyWhenTheWindowThreadRunsItsQueue)
{
    const HeapObjectPtr<Timer> timer = factory->createTimer();
    EXPECT_EQ(timer->getId(), reinterpret_cast<uintptr_t>(timer.get()));
    onAnotherThread([&] { timer->start(10.0, noting(log, "fired")); });

    // Running already means started, while active means the window timer is set.
    EXPECT_FALSE(timer->isActive());
    EXPECT_TRUE(timer->isRunning());
    EXPECT_EQ(rig.queuedTasks(), 1u);
    // Without the queue run no window timer is set, however long it waits.
    rig.clock().advance(50);
    Platform::WindowMessage message;
    EXPECT_FALSE(Platform::peekMessage(message, false));

    EXPECT_EQ(rig.runTasks(), 1u);
    EXPECT_TRUE(timer->isActive());
    rig.advance(9);
    EXPECT_TRUE(log->empty());
    rig.advance(1);
    EXPECT_EQ(*log, (Log{"fired", "after"}));
    EXPECT_FALSE(timer->isActive());
    EXPECT_FALSE(timer->isRunning());
    rig.advance(100);
    EXPECT_EQ(log->size(), 2u);
}

struct RepeatCase {
    const char* name;
    uint64_t advance;
    size_t firedInAll;
};

TEST_F(Timers, ARepeatingTimerFiresAfterItsDelayThenEveryInterval)
{
    const HeapObjectPtr<Timer> timer = factory->createTimer();
    auto fired = std::make_shared<Log>();
    timer->startRepeating(500.0, 250.0, noting(fired, "tick"));
    rig.pump();
    // The advances add up: 499 and 1 reach the delay at 500, 249 and 1 reach 750, and 250 more
    // reach 1000. The last column is the running total of ticks.
    const std::vector<RepeatCase> cases = {
        {"just before the delay", 499, 0},    {"at the delay", 1, 1},
        {"just before the interval", 249, 1}, {"at the interval", 1, 2},
        {"another interval", 250, 3},
    };
    for (const RepeatCase& c : cases) {
        SCOPED_TRACE(c.name);
        rig.advance(c.advance);
        EXPECT_EQ(fired->size(), c.firedInAll);
    }
    EXPECT_TRUE(timer->isActive());
    timer->stop();
    rig.advance(1000);
    EXPECT_EQ(fired->size(), 3u);
    EXPECT_FALSE(timer->isRunning());
}

TEST_F(Timers, ANegativeDelayArmsNothing)
{
    const HeapObjectPtr<Timer> timer = factory->createTimer();
    timer->start(-1.0, noting(log, "fired"));
    rig.pump();
    rig.advance(10000);
    EXPECT_FALSE(timer->isActive());
    EXPECT_FALSE(timer->isRunning());
    EXPECT_TRUE(log->empty());
}

enum class Ending { Stopped, Released };

struct QueuedTickCase {
    const char* name;
    Ending ending;
};

TEST_F(Timers, ATimerEndedOnTheWorkerWhileItsTickIsQueuedNeverFires)
{
    const std::vector<QueuedTickCase> cases = {
        {"stopped", Ending::Stopped},
        {"released by its last holder", Ending::Released},
    };
    for (const QueuedTickCase& c : cases) {
        SCOPED_TRACE(c.name);
        log->clear();
        HeapObjectPtr<Timer> timer = factory->createTimer();
        timer->startRepeating(40.0, 40.0, noting(log, "fired"));
        rig.pump();
        ASSERT_TRUE(timer->isActive());
        // The tick is due: the next read of the queue would give it.
        rig.clock().advance(40);
        // Only the clock was moved, not the queue pumped, so the timer ends between its tick
        // falling due and being read. The timer is captured by reference, so the assignment drops
        // the test's own hold on the worker thread.
        onAnotherThread([&] {
            if (c.ending == Ending::Stopped) {
                timer->stop();
            } else {
                timer = nullptr;
            }
        });
        rig.pump();
        rig.advance(200);
        EXPECT_TRUE(log->empty());
    }
}

TEST_F(Timers, ATimerStartedOnTheWindowThreadArmsAtOnce)
{
    const HeapObjectPtr<Timer> timer = factory->createTimer();
    timer->start(10.0, noting(log, "fired"));
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(rig.queuedTasks(), 0u);
    rig.advance(9);
    EXPECT_TRUE(log->empty());
    rig.advance(1);
    EXPECT_EQ(*log, (Log{"fired", "after"}));
    EXPECT_FALSE(timer->isRunning());
}

TEST_F(Timers, AStopOrARestartBeforeTheArmingRanWins)
{
    const HeapObjectPtr<Timer> timer = factory->createTimer();
    // The worker starts and stops the timer before the window thread runs its queue, so a queued
    // arming must find the timer already stopped.
    onAnotherThread([&] {
        timer->start(10.0, noting(log, "first"));
        timer->stop();
    });
    rig.pump();
    EXPECT_FALSE(timer->isActive());
    rig.advance(100);
    EXPECT_TRUE(log->empty());

    // Two starts before the queue runs: only the second one's delay and
    // callback count.
    onAnotherThread([&] {
        timer->start(10.0, noting(log, "first"));
        timer->start(50.0, noting(log, "second"));
    });
    rig.pump();
    // The first start's delay of 10 passes without an entry; 40 more reach the second's 50.
    rig.advance(10);
    EXPECT_TRUE(log->empty());
    rig.advance(40);
    EXPECT_EQ(*log, (Log{"second", "after"}));
}

TEST_F(Timers, ATimerReleasedBeforeItsArmingRanIsNeverSet)
{
    HeapObjectPtr<Timer> timer = factory->createTimer();
    onAnotherThread([&] { timer->start(10.0, noting(log, "fired")); });
    timer = nullptr;
    // The arming task outlives the test's hold on the timer and still counts as run, but must not
    // set anything.
    EXPECT_EQ(rig.runTasks(), 1u);
    rig.advance(100);
    EXPECT_TRUE(log->empty());
}

TEST_F(Timers, ItsCallbackMayStopOrRestartIt)
{
    // A repeating timer stopped by its callback stays stopped.
    const HeapObjectPtr<Timer> repeating = factory->createTimer();
    int ticks = 0;
    repeating->startRepeating(20.0, 20.0, running([&] {
                                  if (++ticks == 2) {
                                      repeating->stop();
                                  }
                              }));
    rig.pump();
    // Ten steps of 20 would give ten ticks; the stop in the second holds the count at two.
    rig.advanceInSteps(200, 20);
    EXPECT_EQ(ticks, 2);
    EXPECT_FALSE(repeating->isRunning());

    // A one-shot timer started again by its callback, as a blinking caret
    // is, fires again after the new delay.
    const HeapObjectPtr<Timer> blinking = factory->createTimer();
    int blinks = 0;
    std::function<void()> blink;
    // The lambda passes on a copy of blink, yet that copy still refers to the local blink, blinks
    // and blinking, so these must outlive any pending tick; hence the stop at the end.
    blink = [&] {
        ++blinks;
        blinking->start(500.0, running(blink));
    };
    blinking->start(500.0, running(blink));
    rig.pump();
    // Ticks fall at 500, 1000 and 1500, which makes three by 1999; the one millisecond after
    // brings the fourth at 2000.
    rig.advanceInSteps(1999, 10);
    EXPECT_EQ(blinks, 3);
    rig.advance(1);
    EXPECT_EQ(blinks, 4);
    blinking->stop();
}

TEST_F(Timers, TimersOfAFactoryWithoutWindowNeverFire)
{
    // Without a window and a poster there is nothing to arm through, so start must leave the timer
    // not running.
    const auto inert = makeHeapObject<TimerFactory>(nullptr, nullptr, nullptr);
    const HeapObjectPtr<Timer> timer = inert->createTimer();
    timer->start(10.0, noting(log, "fired"));
    EXPECT_FALSE(timer->isRunning());
    rig.advance(100);
    EXPECT_TRUE(log->empty());
}

} // namespace
