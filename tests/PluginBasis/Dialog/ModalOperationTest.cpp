/*
 * Runs ModalOperation with small dialog functions and checks what start, the two callbacks and
 * waitForCompletion do for each way a dialog can end. start runs the first callback and then the
 * dialog on the calling thread. The dialog reports its end through setSucceeded, setFailed or
 * setAborted, or by throwing, and the completion callback runs inside that report. A waiter, on
 * the same or another thread, then returns normally or gets the failure as an exception.
 */
#include "Dialog/ModalOperation.h"

#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Exceptions/UserBreakException.h"
#include "Common/Media/Callback.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::Callback;
using SecurityApi::FunctionCallback;
using SecurityApi::HeapObject;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;
using SecurityApi::NullType;

namespace {

// An operation whose dialog is a function of the test.
class TestOperation : public ModalOperation {
public:
    explicit TestOperation(std::function<void(TestOperation&)> dialog) : dialog_(std::move(dialog))
    {
    }

protected:
    void execute() override { dialog_(*this); }

private:
    std::function<void(TestOperation&)> dialog_;
};

ModalOperation::StepCallback step(std::function<void()> fn)
{
    // The callback interface passes a NullType argument, which carries nothing and is dropped
    // here.
    return ModalOperation::StepCallback(
        new FunctionCallback<NullType>([fn = std::move(fn)](NullType) { fn(); }));
}

// A callback target that can go away.
class Target : public HeapObject {
public:
    void onDone() { ++calls; }
    int calls = 0;
};

// The outcome the waiting side sees: "ok", or the exception's class and message.
std::string outcome(ModalOperation& operation)
{
    // Only BaseException is turned into text. Another exception would pass through and, on the
    // waiter threads below, end the whole test program.
    try {
        operation.waitForCompletion();
        return "ok";
    } catch (const SecurityApi::BaseException& e) {
        return e.getName() + ": " + e.getMessage();
    }
}

TEST(ModalOperation, TheWaiterSeesEachOutcomeAtOnceAfterTheFinish)
{
    const struct {
        std::function<void(TestOperation&)> dialog;
        std::string expected;
    } cases[] = {
        {[](TestOperation& o) { o.setSucceeded(); }, "ok"},
        {[](TestOperation& o) { o.setFailed("error in PrintDlg: 4104"); },
         "SimpleException: error in PrintDlg: 4104"},
        {[](TestOperation& o) { o.setAborted(); }, "UserBreakException: Operation aborted"},
        {[](TestOperation&) {
             // An exception that leaves the dialog arrives as a SimpleException: the message
             // survives, the original class does not.
             throw SecurityApi::ParameterException("bad file", __LINE__, "test");
         },
         "SimpleException: bad file"},
        {[](TestOperation&) { throw std::runtime_error("out of memory"); },
         "SimpleException: out of memory"},
    };
    for (const auto& c : cases) {
        auto operation = makeHeapObject<TestOperation>(c.dialog);
        // Both callbacks are optional.
        operation->start(nullptr, nullptr);
        EXPECT_EQ(outcome(*operation), c.expected);
        EXPECT_EQ(outcome(*operation), c.expected); // and again
    }
}

TEST(ModalOperation, CallbacksRunBeforeTheDialogAndInsideItsFinish)
{
    std::vector<std::string> events;
    auto operation = makeHeapObject<TestOperation>([&](TestOperation& o) {
        events.push_back("dialog");
        // The completion callback runs before this call returns, which is why "completion" comes
        // before "after finish" in the expected order.
        o.setSucceeded();
        events.push_back("after finish");
    });
    operation->start(step([&] { events.push_back("before"); }),
                     step([&] { events.push_back("completion"); }));
    // No wait is needed before this check, since start returns only after the dialog function has
    // ended.
    EXPECT_EQ(events, (std::vector<std::string>{"before", "dialog", "completion", "after finish"}));
}

TEST(ModalOperation, ACompletionWhoseTargetIsGoneIsSkippedAndTheWaiterStillWakes)
{
    auto target = makeHeapObject<Target>();
    // The callback is made from a plain pointer and does not keep the target alive; otherwise
    // dropping the references below would not destroy it.
    auto done = SecurityApi::makeCallback<Target, NullType>(target.get(), &Target::onDone);
    auto kept = target;
    target = nullptr;
    kept = nullptr; // the target dies

    HeapObjectPtr<TestOperation> operation =
        makeHeapObject<TestOperation>([](TestOperation& o) { o.setSucceeded(); });
    std::string seen;
    // The waiter may begin to wait before or after the operation has finished; the result must be
    // the same.
    std::thread waiter([&] { seen = outcome(*operation); });
    operation->start(nullptr, done);
    // Joining first makes it safe to read the string the other thread wrote.
    waiter.join();
    EXPECT_EQ(seen, "ok");
}

TEST(ModalOperation, AWaiterOnAnotherThreadGetsTheFailure)
{
    HeapObjectPtr<TestOperation> operation =
        makeHeapObject<TestOperation>([](TestOperation& o) { o.setFailed("no printer"); });
    std::string seen;
    std::thread waiter([&] { seen = outcome(*operation); });
    auto target = makeHeapObject<Target>();
    operation->start(nullptr,
                     SecurityApi::makeCallback<Target, NullType>(target.get(), &Target::onDone));
    waiter.join();
    EXPECT_EQ(seen, "SimpleException: no printer");
    // The completion callback runs once after a failure too, not just after a success.
    EXPECT_EQ(target->calls, 1);
}

} // namespace
