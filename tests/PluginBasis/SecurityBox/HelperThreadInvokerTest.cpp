/*
 * Tests that work handed to the invoker runs on a helper thread while the caller waits, and how
 * that wait ends. It can end with the task done, with the task's own exception, or with
 * PluginTerminationException once termination was requested. Tests that must act during a run
 * start the blocking call through std::async, wait for a sign that the task is really under way,
 * and only then interfere. LatchTask gives that sign through promises; the signing tasks use the
 * certificate store of the base fixture. After each kind of ending the invoker must report that
 * nothing is running.
 */
#include "SecurityBox/HelperThreadInvoker.h"

#include "CertificateStoreFixture.h"
#include "Common/Exceptions/PasswordAbortException.h"
#include "SecurityBox/HelperThread.h"
#include "SecurityBox/PluginTerminationException.h"
#include "SecurityBox/WinCryptHelperTask.h"
#include "platform/WindowSystem.h"

#include <future>
#include <stdexcept>
#include <thread>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;
using ZsTest::KeyProviderFault;

namespace {

// A task that reports its start, then waits until the test or its stop
// releases it.
class LatchTask : public HelperTask {
public:
    // With obeysStop false, stop() only records the call, and the task keeps its thread until the
    // test releases it.
    explicit LatchTask(bool obeysStop = true) : obeysStop_(obeysStop) {}

    void run() override
    {
        // The thread id is stored before the start is announced, so whoever has waited for started
        // can read it.
        threadId = Platform::currentThreadId();
        started.set_value();
        // A future can be taken from a promise only once, so each LatchTask object is good for a
        // single run. If the release came earlier, the wait returns at once.
        release_.get_future().wait();
        setDone();
        // Announced last, so that a test waiting for ended knows run() has nothing left to do but
        // return.
        ended.set_value();
    }
    void stop(uint32_t helperThreadId) override
    {
        stoppedWith = helperThreadId;
        if (obeysStop_) {
            releaseOnce();
        }
    }
    void releaseOnce()
    {
        // Both the test and stop() may release the task. A second set_value would throw, so only
        // the first call gets through.
        std::call_once(released_, [this] { release_.set_value(); });
    }

    std::promise<void> started;
    std::promise<void> ended;
    // Written on one thread and read on another, hence atomic. Zero means not called yet.
    std::atomic<uint32_t> threadId{0};
    std::atomic<uint32_t> stoppedWith{0};

private:
    bool obeysStop_;
    std::promise<void> release_;
    std::once_flag released_;
};

// Fails with a standard exception, so the test can see whether the invoker carries over failures
// of foreign types too.
class ThrowingTask : public HelperTask {
public:
    void run() override { throw std::runtime_error("lost on the helper thread"); }
};

class HelperThreadInvokerTest : public ZsTest::CertificateStoreFixture {
protected:
    // The test thread plays the dialog's thread: its id is the one a task must later report as the
    // GUI thread.
    HeapObjectPtr<HelperThreadInvoker> invoker =
        makeHeapObject<HelperThreadInvoker>(Platform::currentThreadId());

    HeapObjectPtr<WinCryptHelperTask> signingTask(HeapObjectPtr<WinCryptoProvider> provider,
                                                  const ByteArray& hash)
    {
        return WinCryptHelperTask::make(trace, std::move(provider), true, hash,
                                        SignatureParameters{1, 1, 1, false});
    }
};

} // namespace

TEST_F(HelperThreadInvokerTest, RunsATaskOnAHelperThreadWithTheDialogsInput)
{
    const ByteArray hash = sha256("order");
    auto task = signingTask(annaContext()->createCryptoProvider(), hash);
    // The call returns only when the task has ended, so the signature can be read right after it.
    invoker->invokeOnHelperThread(task);
    EXPECT_TRUE(verifies(hash, task->getSignature()));
    EXPECT_TRUE(task->isDone());
    EXPECT_EQ(task->getGuiThreadId(), Platform::currentThreadId());
    // One attach and one detach, both successful: the input connection to the dialog's thread must
    // be undone when the run ends.
    EXPECT_EQ(countLines("DBG attachThread rc=1"), 1);
    EXPECT_EQ(countLines("DBG detachThread rc=1"), 1);
    EXPECT_FALSE(invoker->isRunning());

    // The next task runs as well, on a thread of its own.
    auto latch = makeHeapObject<LatchTask>();
    // Released in advance, because the next call blocks this thread and nobody else would release
    // the latch.
    latch->releaseOnce();
    invoker->invokeOnHelperThread(latch);
    EXPECT_NE(latch->threadId.load(), Platform::currentThreadId());
}

TEST_F(HelperThreadInvokerTest, ASecondCallWhileATaskRunsIsRefused)
{
    auto latch = makeHeapObject<LatchTask>();
    // The first call blocks until its task ends, so it needs a thread of its own. The test thread
    // stays free to make the second call.
    auto first = std::async(std::launch::async, [&] { invoker->invokeOnHelperThread(latch); });
    // Without this wait the second call could come first and be the one that is accepted.
    latch->started.get_future().wait();
    EXPECT_TRUE(invoker->isRunning());
    try {
        invoker->invokeOnHelperThread(makeHeapObject<LatchTask>());
        FAIL() << "two tasks ran at once";
    } catch (const SecurityApi::BaseException& e) {
        EXPECT_EQ(e.getName(), "SimpleException");
        EXPECT_EQ(e.getMessage(), "helper thread already running");
    }
    latch->releaseOnce();
    first.get(); // the running one was not disturbed
    EXPECT_FALSE(invoker->isRunning());
}

TEST_F(HelperThreadInvokerTest, TerminationClosesTheProvidersWindowAndEndsTheRun)
{
    auto task = signingTask(faultyProvider(KeyProviderFault::BlockingWindow), sha256("order"));
    auto run = std::async(std::launch::async, [&] { invoker->invokeOnHelperThread(task); });
    // Termination must come while the window is open; if it came earlier, the stop would find no
    // window to close.
    ZsTest::FaultyKeyProvider::waitForBlockingWindow();
    invoker->notifyAboutPluginTermination();
    try {
        // get() rethrows on this thread what the invoker threw on the other one.
        run.get();
        FAIL() << "the run was not terminated";
    } catch (const PluginTerminationException& e) {
        EXPECT_EQ(e.getName(), "PluginTerminationException");
        EXPECT_EQ(e.getMessage(), "plugin termination requested");
    }
    EXPECT_FALSE(invoker->isRunning());
    EXPECT_TRUE(task->isDone());
    // Two passes: the hidden window is only looked at, the PIN window is
    // closed; a third pass finds nothing new.
    EXPECT_EQ(countLines("DBG not sending WM_CLOSE because window is not visible."), 1);
    EXPECT_EQ(countLines("DBG sending WM_CLOSE finished."), 1);
    const auto lines = trace->snapshot();
    // The window handle after "0x" differs from run to run, so only the start of the line is
    // compared. Two hits mean one for the hidden window and one for the PIN window.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.rfind("DBG considering WM_CLOSE for 0x", 0) == 0;
                            }),
              2);
    // The closed window cancelled the signature, which the task kept.
    EXPECT_THROW(task->getSignature(), SecurityApi::PasswordAbortException);

    // The request stays: the next task still starts, is stopped at once
    // and ends the same way.
    auto next = makeHeapObject<LatchTask>();
    EXPECT_THROW(invoker->invokeOnHelperThread(next), PluginTerminationException);
    EXPECT_NE(next->stoppedWith.load(), 0u);
    // The stop must name the thread the task really ran on; the check against zero before it shows
    // that stop() was called at all.
    EXPECT_EQ(next->stoppedWith.load(), next->threadId.load());
    EXPECT_FALSE(invoker->isRunning());
}

TEST_F(HelperThreadInvokerTest, AHelperThreadThatIgnoresTheStopIsAbandoned)
{
    // A short limit, because this task lets it run out in full before the invoker gives up.
    invoker->setStopTimeout(50);
    auto stubborn = makeHeapObject<LatchTask>(false);
    auto run = std::async(std::launch::async, [&] { invoker->invokeOnHelperThread(stubborn); });
    stubborn->started.get_future().wait();
    invoker->notifyAboutPluginTermination();
    EXPECT_THROW(run.get(), PluginTerminationException);
    EXPECT_FALSE(invoker->isRunning());
    // The abandoned thread runs on to its end on its own.
    stubborn->releaseOnce();
    // The abandoned thread still uses the task and its promises, so the test does not end before
    // that thread has finished with them.
    stubborn->ended.get_future().wait();
}

TEST_F(HelperThreadInvokerTest, WhatATaskLetsEscapeReachesTheCaller)
{
    auto task = makeHeapObject<ThrowingTask>();
    try {
        invoker->invokeOnHelperThread(task);
        FAIL() << "the failure was lost";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "lost on the helper thread");
    }
    EXPECT_FALSE(invoker->isRunning());
    // A failed task must not leave the invoker marked as busy, or this run would be refused.
    auto latch = makeHeapObject<LatchTask>();
    latch->releaseOnce();
    EXPECT_NO_THROW(invoker->invokeOnHelperThread(latch));
}

TEST_F(HelperThreadInvokerTest, AStopAfterTheSignatureClosesNothing)
{
    const ByteArray hash = sha256("order");
    auto task = signingTask(annaContext()->createCryptoProvider(), hash);
    invoker->invokeOnHelperThread(task);
    // A window of this thread that a stop must leave alone.
    Platform::registerWindowClass(Platform::WindowClass{u"zs-after-stop", nullptr});
    const Platform::WindowHandle window =
        Platform::createWindow(u"zs-after-stop", u"w", 0, 0, 0, 1, 1, nullptr);
    // The window has to be visible: a stop leaves hidden windows alone anyway, so a hidden one
    // would prove nothing.
    Platform::showWindow(window, Platform::ShowNormal);
    // Called directly with the id of the thread that owns the window, so the window would be found
    // if the finished task still searched for any.
    task->stop(Platform::currentThreadId());
    EXPECT_TRUE(Platform::isWindow(window));
    EXPECT_FALSE(trace->anyLineContains("considering WM_CLOSE"));
    Platform::destroyWindow(window);
}
