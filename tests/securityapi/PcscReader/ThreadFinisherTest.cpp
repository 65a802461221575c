#include "PcscReader/ThreadFinisher.h"
#include "Common/Threads/Mutex.h"
#include "Common/Threads/MutexLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <utility>

#include <unistd.h>

using namespace SecurityApi;

namespace {

using Clock = std::chrono::steady_clock;

// A thread that runs until released, then does what it was given to do
// last; counts its instances so a test can see when the finisher has
// released it.
class GatedThread final : public Thread {
public:
    explicit GatedThread(std::atomic<int>& alive, std::function<void()> last = nullptr)
        : alive_(alive), gate_(Mutex::create()), last_(std::move(last))
    {
        ++alive_;
    }
    ~GatedThread() override { --alive_; }

    void release()
    {
        MutexLock lock(gate_);
        open_ = true;
        gate_->notify();
    }

protected:
    void run() override
    {
        {
            MutexLock lock(gate_);
            while (!open_) {
                gate_->wait();
            }
        }
        if (last_) {
            last_();
        }
    }

private:
    std::atomic<int>& alive_;
    HeapObjectPtr<Mutex> gate_;
    bool open_ = false;
    std::function<void()> last_;
};

class CountedContext final : public ThreadFinisher::Context {
public:
    explicit CountedContext(std::atomic<int>& alive) : alive_(alive) { ++alive_; }
    ~CountedContext() override { --alive_; }

private:
    std::atomic<int>& alive_;
};

bool waitForZero(const std::atomic<int>& count)
{
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (count.load() != 0 && Clock::now() < deadline) {
        std::this_thread::yield();
    }
    return count.load() == 0;
}

} // namespace

TEST(ThreadFinisher, JoinsRunningThreadsOnceTheyEndInAnyOrder)
{
    std::atomic<int> threads{0};
    std::atomic<int> contexts{0};
    std::vector<GatedThread*> gates;
    for (int i = 0; i < 3; ++i) {
        auto thread = makeHeapObject<GatedThread>(threads);
        thread->start();
        gates.push_back(thread.get());
        ThreadFinisher::finish(thread, makeHeapObject<CountedContext>(contexts));
    }
    EXPECT_EQ(threads.load(), 3);
    EXPECT_EQ(contexts.load(), 3);
    // Still referenced by the finisher while they run.
    gates[2]->release();
    gates[0]->release();
    gates[1]->release();
    EXPECT_TRUE(waitForZero(threads));
    EXPECT_TRUE(waitForZero(contexts));

    // A later hand-over after the finisher thread has ended starts a new one.
    auto again = makeHeapObject<GatedThread>(threads);
    again->start();
    GatedThread* raw = again.get();
    ThreadFinisher::finish(again);
    again = nullptr;
    raw->release();
    EXPECT_TRUE(waitForZero(threads));
}

TEST(ThreadFinisher, JoinsAThreadThatEndedBeforeTheHandOver)
{
    std::atomic<int> threads{0};
    std::atomic<int> contexts{0};
    auto thread = makeHeapObject<GatedThread>(threads);
    thread->start();
    thread->release();
    thread->join(); // ended and joined: its callbacks ran before the hand-over
    thread->start();
    thread->release();
    // Let the second run end before the hand-over too.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (thread->addFinishedCallbackUnlessEnded(
               makeHeapObject<FunctionCallback<Thread*>>([](Thread*) {})) &&
           Clock::now() < deadline) {
        std::this_thread::yield();
    }
    ThreadFinisher::finish(thread, makeHeapObject<CountedContext>(contexts));
    thread = nullptr;
    EXPECT_TRUE(waitForZero(threads));
    EXPECT_TRUE(waitForZero(contexts));
}

// A child of fork() inherits the finisher's record of the parent's threads,
// which do not exist in the child; its own hand-overs must still be joined
// and released there.
TEST(ThreadFinisherDeathTest, AChildOfForkFinishesItsOwnThreads)
{
    std::atomic<int> parentThreads{0};
    auto parentThread = makeHeapObject<GatedThread>(parentThreads);
    parentThread->start();
    GatedThread* gate = parentThread.get();
    ThreadFinisher::finish(parentThread);
    parentThread = nullptr;
    // The child must share this process's memory image, so it is forked.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            std::atomic<int> threads{0};
            auto thread = makeHeapObject<GatedThread>(threads);
            thread->start();
            thread->release();
            ThreadFinisher::finish(thread);
            thread = nullptr;
            std::exit(waitForZero(threads) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    gate->release();
    EXPECT_TRUE(waitForZero(parentThreads));
}

namespace {

GatedThread* threadToReleaseAtExit = nullptr;

void releaseThreadAtExit()
{
    threadToReleaseAtExit->release();
}

} // namespace

// The end of the process waits for the threads it was handed to end and
// joins them: none of them runs on beside the exit handlers.
TEST(ThreadFinisherDeathTest, TheEndOfTheProcessWaitsForAHandedThreadToEnd)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            ::close(fds[0]);
            // Let go only as the process ends, it takes a while to get
            // there, as a card reader's thread whose cancelled call returns
            // late; its last act writes one byte into the pipe.
            static std::atomic<int> threads{0};
            auto thread = makeHeapObject<GatedThread>(threads, [end = fds[1]] {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                const char ended = 'e';
                if (::write(end, &ended, 1) != 1) {
                    std::abort();
                }
            });
            thread->start();
            threadToReleaseAtExit = thread.get();
            ThreadFinisher::finish(thread);
            // Registered after the finisher came to be, so it runs before
            // the finisher's own end.
            std::atexit(&releaseThreadAtExit);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    ::close(fds[1]);
    char ended = 0;
    EXPECT_EQ(::read(fds[0], &ended, 1), 1);
    EXPECT_EQ(ended, 'e');
    ::close(fds[0]);
}
