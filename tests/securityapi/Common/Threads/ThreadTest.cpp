#include "Common/Threads/Thread.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Media/Callback.h"
#include "Common/Threads/Mutex.h"
#include "Common/Threads/MutexLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace SecurityApi;

namespace {

constexpr uint32_t kLong = 10000;

// A flag that threads wait for; the waits are bounded so that a fault fails
// the test instead of hanging it. A notification wakes one waiter, so each
// woken waiter passes it on to the next.
class Gate {
public:
    void open()
    {
        MutexLock lock(monitor_, MutexLock::NotifyOnRelease);
        open_ = true;
    }
    bool waitOpen()
    {
        MutexLock lock(monitor_);
        while (!open_) {
            if (!monitor_->waitFor(kLong)) {
                return false;
            }
        }
        monitor_->notify();
        return true;
    }

private:
    HeapObjectPtr<Mutex> monitor_ = Mutex::create();
    bool open_ = false;
};

// A body that records each run and can be held inside run() until released.
class TestThread : public Thread {
public:
    explicit TestThread(Gate* hold = nullptr, bool fail = false, Gate* destroyed = nullptr)
        : hold_(hold), fail_(fail), destroyed_(destroyed)
    {
    }
    ~TestThread() override
    {
        if (destroyed_ != nullptr) {
            destroyed_->open();
        }
    }

    std::atomic<int> runs{0};
    std::atomic<uint32_t> bodyThreadId{0};
    Gate entered;

protected:
    void run() override
    {
        bodyThreadId = getCurrentThreadId();
        ++runs;
        entered.open();
        if (hold_ != nullptr && !hold_->waitOpen()) {
            ADD_FAILURE() << "the body was never released";
        }
        if (fail_) {
            throw std::runtime_error("body fails");
        }
    }

private:
    Gate* hold_;
    bool fail_;
    Gate* destroyed_;
};

struct CallRecord {
    int index;
    Thread* thread;
    uint32_t threadId;
};

HeapObjectPtr<Thread::FinishedCallback> recordingCallback(std::vector<CallRecord>& calls,
                                                          HeapObjectPtr<Mutex> guard, int index)
{
    return makeHeapObject<FunctionCallback<Thread*>>([&calls, guard, index](Thread* thread) {
        MutexLock lock(guard);
        calls.push_back({index, thread, Thread::getCurrentThreadId()});
    });
}

} // namespace

TEST(Thread, StartRunsTheBodyOnAnotherThreadAndJoinWaitsForIt)
{
    Gate release;
    auto thread = makeHeapObject<TestThread>(&release);
    EXPECT_FALSE(thread->getThreadId().has_value());
    thread->join(); // no handle: returns at once

    thread->start();
    ASSERT_TRUE(thread->entered.waitOpen());
    const std::optional<uint32_t> id = thread->getThreadId();
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(*id, thread->bodyThreadId.load());
    EXPECT_NE(*id, Thread::getCurrentThreadId());

    thread->start(); // still running: no second body
    release.open();
    thread->join();
    thread->join();
    EXPECT_EQ(thread->runs.load(), 1);
    EXPECT_EQ(thread->getThreadId(), id); // asked before the join: kept
    EXPECT_EQ(thread->getReferenceCount(), 1);
}

TEST(Thread, StartsAgainAfterJoin)
{
    auto thread = makeHeapObject<TestThread>();
    thread->start();
    thread->join();
    EXPECT_FALSE(thread->getThreadId().has_value()); // never asked while it had a handle
    thread->start();
    const std::optional<uint32_t> second = thread->getThreadId();
    thread->join();
    EXPECT_EQ(thread->runs.load(), 2);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*second, thread->bodyThreadId.load());
}

TEST(Thread, FinishedCallbacksRunInOrderOnTheEndingThread)
{
    auto thread = makeHeapObject<TestThread>();
    HeapObjectPtr<Mutex> guard = Mutex::create();
    std::vector<CallRecord> calls;
    for (int i = 0; i < 5; ++i) { // more than the list's first capacity
        thread->addFinishedCallback(recordingCallback(calls, guard, i));
    }
    thread->start();
    thread->join();

    MutexLock lock(guard);
    ASSERT_EQ(calls.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(calls[i].index, i);
        EXPECT_EQ(calls[i].thread, thread.get());
        EXPECT_EQ(calls[i].threadId, thread->bodyThreadId.load());
    }
}

TEST(Thread, FailingBodyEndsQuietlyWithoutCallbacks)
{
    auto thread = makeHeapObject<TestThread>(nullptr, true);
    HeapObjectPtr<Mutex> guard = Mutex::create();
    std::vector<CallRecord> calls;
    thread->addFinishedCallback(recordingCallback(calls, guard, 0));
    thread->start();
    EXPECT_NO_THROW(thread->join());
    EXPECT_EQ(thread->runs.load(), 1);
    MutexLock lock(guard);
    EXPECT_TRUE(calls.empty());
}

// The running system thread holds its own reference: the object lives until
// the body and the callbacks are done, even when nobody else holds it.
TEST(Thread, RunningThreadKeepsItsObjectAlive)
{
    Gate release;
    Gate destroyed;
    HeapObjectPtr<Mutex> guard = Mutex::create();
    std::vector<CallRecord> calls;
    {
        auto thread = makeHeapObject<TestThread>(&release, false, &destroyed);
        thread->addFinishedCallback(recordingCallback(calls, guard, 7));
        thread->start();
        ASSERT_TRUE(thread->entered.waitOpen());
    }
    release.open();
    ASSERT_TRUE(destroyed.waitOpen());
    MutexLock lock(guard);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].index, 7);
}

TEST(Thread, TerminateAbandonsTheRunWithoutCallbacks)
{
    Gate release;
    Gate destroyed;
    HeapObjectPtr<Mutex> guard = Mutex::create();
    std::vector<CallRecord> calls;
    {
        auto thread = makeHeapObject<TestThread>(&release, false, &destroyed);
        thread->terminate(); // no handle: nothing to do
        thread->addFinishedCallback(recordingCallback(calls, guard, 1));
        thread->start();
        ASSERT_TRUE(thread->entered.waitOpen());
        thread->terminate();
        thread->join(); // the handle is gone: returns at once
        EXPECT_FALSE(thread->getThreadId().has_value());
    }
    // The abandoned body goes on to its end; its callbacks never run.
    release.open();
    ASSERT_TRUE(destroyed.waitOpen());
    MutexLock lock(guard);
    EXPECT_TRUE(calls.empty());
}

// The system thread of a terminated start cannot be stopped: start() is
// refused until its body has ended, so two bodies never run on one object.
TEST(Thread, StartsAnewOnlyOnceTheTerminatedBodyHasEnded)
{
    Gate release;
    Gate destroyed;
    auto thread = makeHeapObject<TestThread>(&release, false, &destroyed);
    HeapObjectPtr<Mutex> guard = Mutex::create();
    std::vector<CallRecord> calls;
    thread->addFinishedCallback(recordingCallback(calls, guard, 1));
    thread->start();
    ASSERT_TRUE(thread->entered.waitOpen());
    thread->terminate();

    thread->start(); // the abandoned body still runs: refused
    thread->join();  // nothing was started: returns at once
    EXPECT_EQ(thread->runs.load(), 1);

    release.open();
    // The abandoned body ends on its own; each start before that is refused.
    while (thread->runs.load() < 2) {
        thread->start();
        thread->join();
        std::this_thread::yield();
    }
    EXPECT_EQ(thread->runs.load(), 2);
    {
        // Only the joined run called back; the abandoned one never calls.
        MutexLock lock(guard);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].threadId, thread->bodyThreadId.load());
    }
    thread.release();
    ASSERT_TRUE(destroyed.waitOpen());
}

TEST(Thread, CallbackMayAddAnotherWhileTheListIsWalked)
{
    auto thread = makeHeapObject<TestThread>();
    HeapObjectPtr<Mutex> guard = Mutex::create();
    std::vector<CallRecord> calls;
    thread->addFinishedCallback(
        makeHeapObject<FunctionCallback<Thread*>>([&calls, guard](Thread* ending) {
            for (int i = 0; i < 4; ++i) { // grows the list under the walk
                ending->addFinishedCallback(recordingCallback(calls, guard, 10 + i));
            }
        }));
    thread->start();
    thread->join();
    MutexLock lock(guard);
    EXPECT_EQ(calls.size(), 4u);
}

TEST(Thread, JoinFromItsOwnBodyIsRefused)
{
    class SelfJoin : public Thread {
    public:
        Gate go;
        std::atomic<bool> refused{false};

    protected:
        void run() override
        {
            if (!go.waitOpen()) {
                return;
            }
            try {
                join();
            } catch (const SimpleException& e) {
                refused = e.getMessage().rfind("Error in WaitForSingleObject (rc=", 0) == 0;
            }
        }
    };
    auto thread = makeHeapObject<SelfJoin>();
    Gate ended;
    thread->addFinishedCallback(
        makeHeapObject<FunctionCallback<Thread*>>([&ended](Thread*) { ended.open(); }));
    thread->start();
    thread->go.open();
    // The body took the handle out, so a join here would not wait.
    ASSERT_TRUE(ended.waitOpen());
    EXPECT_TRUE(thread->refused);
}
