/*
 * Runs a real worker thread through scripted steps and checks which of them ran, what became of
 * their exceptions and when the thread ended. The steps and the test meet through one mutex and
 * one condition variable: a step reports that it was entered, the test opens the gate, and the
 * worker's step-done callback counts the finished steps. A test therefore waits for a state and
 * does not sleep. The last test hands a blocked worker to ThreadFinisher and watches the lifetime
 * of the context that goes with it.
 */
#include "DrawnDialog/PluginWorkerThread.h"
#include "DrawnDialog/PluginWorkerThreadContext.h"

#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SimpleException.h"
#include "Core/Logger.h"
#include "Dialog/TemplateGuiButtonCallback.h"
#include "PcscReader/ThreadFinisher.h"
#include "support/SettingsSandbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

// The steps of a mode: each records its name; "blocking" waits until the
// test opens the gate; the failing ones throw.
class Steps : public SecurityApi::HeapObject {
public:
    void first() { record("first"); }
    void second() { record("second"); }
    // The name is recorded after the gate opens, so in ran() it means that the step finished, not
    // that it began.
    void blocking()
    {
        std::unique_lock lock(mutex_);
        entered_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
        ran_.push_back("blocking");
    }
    // Throws one of the library's own exceptions, whose message the worker can keep as its error
    // text.
    void failBase()
    {
        SecurityApi::raise<SecurityApi::SimpleException>(SecurityApi::ErrorSource{"WorkerTest"},
                                                         "card removed");
    }
    // A standard exception from outside the library's family; the worker reports "unknown error"
    // for it instead of this text.
    void failOther() { throw std::runtime_error("not ours"); }

    void awaitEntered()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return entered_; });
    }
    void open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Waits until `count` steps are done (step-done callbacks included).
    void awaitDone(size_t count)
    {
        // The count runs from the start of the test, not from this call: after awaitDone(1), the
        // next step is awaited with awaitDone(2).
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return done_ >= count; });
    }
    // Called by the worker after a step, including one that threw, which is why the failure tests
    // can wait for it.
    void stepDone()
    {
        std::lock_guard lock(mutex_);
        ++done_;
        changed_.notify_all();
    }
    std::vector<std::string> ran()
    {
        std::lock_guard lock(mutex_);
        return ran_;
    }

    // The exception handler: swallows or rethrows as told.
    bool rethrow = false;
    // Not guarded by the mutex itself. The test reads it after awaitDone, and the mutex taken
    // there and in stepDone puts the handler's write before that read.
    int handled = 0;
    void handle()
    {
        ++handled;
        if (rethrow) {
            // A bare throw passes on the exception being handled, so the worker has to call this
            // handler from inside its catch block; elsewhere it would end the process.
            throw;
        }
    }

private:
    void record(const char* name)
    {
        std::lock_guard lock(mutex_);
        ran_.push_back(name);
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool open_ = false;
    size_t done_ = 0;
    std::vector<std::string> ran_;
};

GuiButtonCallbackPtr step(Steps* steps, void (Steps::*member)())
{
    return TemplateGuiButtonCallback<Steps>::create(steps, member);
}

class PluginWorkerThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The steps exist before the worker, which gets a callback on them, and the logger is set
        // before the thread starts, so the trace covers its whole run.
        steps_ = makeHeapObject<Steps>();
        worker_ = makeHeapObject<PluginWorkerThread>(
            SecurityApi::makeCallback<Steps, SecurityApi::NullType>(steps_.get(),
                                                                    &Steps::stepDone));
        logger_ = makeHeapObject<Logger>();
        worker_->setLogger(logger_);
        worker_->start();
    }
    void TearDown() override
    {
        // Opens the gate first, so that a step still waiting there, perhaps after a failed check,
        // can end before the worker is given up.
        steps_->open();
        worker_ = nullptr;
    }

    ZsTest::SettingsSandbox settings_;
    HeapObjectPtr<Steps> steps_;
    HeapObjectPtr<PluginWorkerThread> worker_;
    HeapObjectPtr<Logger> logger_;
};

TEST_F(PluginWorkerThreadTest, ASecondActionHandedOverDuringAStepReplacesTheFirst)
{
    worker_->setAction(step(steps_.get(), &Steps::blocking));
    // Makes sure that the first action has been taken up. Otherwise the next one could replace it
    // before it ran.
    steps_->awaitEntered();
    worker_->setAction(step(steps_.get(), &Steps::first));
    // There is room for one waiting action, so this takes the place of "first". Two steps are then
    // done in all, "blocking" and "second".
    worker_->setAction(step(steps_.get(), &Steps::second));
    steps_->open();
    steps_->awaitDone(2);
    EXPECT_EQ(steps_->ran(), (std::vector<std::string>{"blocking", "second"}));
}

TEST_F(PluginWorkerThreadTest, StopLeavesTheWaitingActionUnrunAndEndsTheThread)
{
    worker_->setAction(step(steps_.get(), &Steps::blocking));
    steps_->awaitEntered();
    worker_->setAction(step(steps_.get(), &Steps::first));
    // Stopped while the step is still held at the gate; if the gate opened first, the worker might
    // take up "first" before the stop.
    worker_->stop();
    steps_->open();
    // The large value is a limit, not a delay: the call returns as soon as the thread has ended.
    EXPECT_TRUE(worker_->joinWithin(60000));
    EXPECT_EQ(steps_->ran(), (std::vector<std::string>{"blocking"}));
    EXPECT_FALSE(worker_->waitForAction());
}

TEST_F(PluginWorkerThreadTest, AStepThatHangsIsNotJoinedWithinTheLimitButLater)
{
    worker_->setAction(step(steps_.get(), &Steps::blocking));
    steps_->awaitEntered();
    worker_->stop();
    // A join that runs out of time leaves the thread as it was, so the same call can succeed after
    // the gate opens.
    EXPECT_FALSE(worker_->joinWithin(50));
    steps_->open();
    EXPECT_TRUE(worker_->joinWithin(60000));
}

TEST(PluginWorkerThreadBare, AWorkerNeverStartedCountsAsEnded)
{
    const auto worker = makeHeapObject<PluginWorkerThread>(nullptr);
    // With no thread to wait for, even a limit of 0 is met. No step runs here, so the worker needs
    // no step-done callback.
    EXPECT_TRUE(worker->joinWithin(0));
    EXPECT_NE(worker->getSerialNumber(),
              makeHeapObject<PluginWorkerThread>(nullptr)->getSerialNumber());
}

// One failing step and what should remain of it. An empty traceLine means that the trace must not
// mention the worker thread at all.
struct FailureCase {
    const char* name;
    void (Steps::*member)();
    bool withHandler;
    bool rethrow;
    bool error;
    const char* errorText;
    const char* traceLine;
};

class PluginWorkerThreadFailure : public PluginWorkerThreadTest,
                                  public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PluginWorkerThreadFailure, KeepsTheErrorTheHandlerDoesNotTake)
{
    const FailureCase& c = GetParam();
    // The handler and its behaviour are set before the action is handed over, since the step may
    // run at once.
    if (c.withHandler) {
        steps_->rethrow = c.rethrow;
        worker_->setExceptionHandler(
            SecurityApi::makeCallback<Steps, SecurityApi::NullType>(steps_.get(), &Steps::handle));
    }
    worker_->setAction(step(steps_.get(), c.member));
    steps_->awaitDone(1);
    EXPECT_EQ(steps_->handled, c.withHandler ? 1 : 0);
    // hasError comes before takeError because taking the error also clears it, as the check after
    // it shows.
    EXPECT_EQ(worker_->hasError(), c.error);
    EXPECT_EQ(worker_->takeError(), c.errorText);
    EXPECT_FALSE(worker_->hasError());
    const std::string trace = logger_->getTraceText();
    if (c.traceLine[0] != '\0') {
        EXPECT_NE(trace.find(c.traceLine), std::string::npos) << trace;
    } else {
        EXPECT_EQ(trace.find("WorkerThread"), std::string::npos) << trace;
    }
    // The thread goes on with the next step.
    worker_->setAction(step(steps_.get(), &Steps::first));
    steps_->awaitDone(2);
    // The failing steps record no name, so just the step that followed is listed.
    EXPECT_EQ(steps_->ran(), (std::vector<std::string>{"first"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PluginWorkerThreadFailure,
    ::testing::Values(FailureCase{"BaseWithoutHandler", &Steps::failBase, false, false, true,
                                  "card removed", "Exception in WorkerThread"},
                      FailureCase{"OtherWithoutHandler", &Steps::failOther, false, false, true,
                                  "unknown error", "Unknown exception in WorkerThread"},
                      FailureCase{"HandlerTakesIt", &Steps::failBase, true, false, false, "", ""},
                      FailureCase{"HandlerRethrows", &Steps::failBase, true, true, true,
                                  "card removed", "Message: 'card removed'"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Tells when the finisher lets it go.
class SignallingContext : public PluginWorkerThreadContext {
public:
    SignallingContext(std::mutex& mutex, std::condition_variable& changed, bool& released)
        : PluginWorkerThreadContext(nullptr, nullptr), mutex_(mutex), changed_(changed),
          released_(released)
    {
    }
    // Notifies while still holding the mutex. The test cannot leave its wait, and so destroy the
    // mutex and the condition variable, until this body has let go of the lock.
    ~SignallingContext() override
    {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex& mutex_;
    std::condition_variable& changed_;
    bool& released_;
};

TEST_F(PluginWorkerThreadTest, TheFinisherReleasesTheContextOnlyAfterTheWorkerEnded)
{
    worker_->setAction(step(steps_.get(), &Steps::blocking));
    steps_->awaitEntered();
    worker_->stop();
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    SecurityApi::ThreadFinisher::finish(
        worker_, makeHeapObject<SignallingContext>(mutex, changed, released));
    // From here on the test no longer keeps the worker alive; that is up to the finisher.
    worker_ = nullptr;
    {
        // The worker is surely still held at the gate, so this check does not depend on timing.
        std::lock_guard lock(mutex);
        EXPECT_FALSE(released);
    }
    steps_->open();
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return released; });
    EXPECT_EQ(steps_->ran(), (std::vector<std::string>{"blocking"}));
}

} // namespace
