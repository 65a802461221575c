/*
 * Checks that a Task calls its body on each run, copes with an empty body, and may lose its last
 * reference while the body runs. Task::Impl1 adds a stored argument that each run passes on.
 */
#include "Dialog/Task.h"

#include "Common/Media/Callback.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::Callback;
using SecurityApi::FunctionCallback;
using SecurityApi::HeapObjectPtr;
using SecurityApi::NullType;

namespace {

Task::Body body(std::function<void()> fn)
{
    // The callback type wants one argument, so the NullType is taken and ignored.
    return Task::Body(new FunctionCallback<NullType>([fn = std::move(fn)](NullType) { fn(); }));
}

TEST(Task, ARunCallsItsBodyEachTimeAndAnEmptyBodyDoesNothing)
{
    int calls = 0;
    const HeapObjectPtr<Task> task = Task::create(body([&] { ++calls; }));
    task->run();
    task->run();
    EXPECT_EQ(calls, 2);
    Task::create(Task::Body())->run();
}

TEST(Task, ABodyMayDropTheLastReferenceToItsTaskWhileItRuns)
{
    std::vector<int> steps;
    HeapObjectPtr<Task> held;
    held = Task::create(body([&] {
        steps.push_back(1);
        held = HeapObjectPtr<Task>();
        // The body's own state is still there after its task is gone.
        steps.push_back(2);
    }));
    // A raw pointer adds no reference; a second HeapObjectPtr would keep the task alive and the
    // case would not arise.
    Task* const task = held.get();
    task->run();
    EXPECT_EQ(steps, (std::vector<int>{1, 2}));
}

TEST(Task, AnArgumentTaskHandsEachRunACopyOfTheArgumentItWasMadeWith)
{
    std::vector<std::string> seen;
    using Impl = Task::Impl1<std::string>;
    const HeapObjectPtr<Task> task = SecurityApi::makeHeapObject<Impl>(
        Impl::Body(new FunctionCallback<std::string>([&](std::string text) {
            seen.push_back(text);
            // Changes the by-value parameter only, so the second run must see "request" again.
            text = "changed by the body";
        })),
        "request");
    task->run();
    task->run();
    EXPECT_EQ(seen, (std::vector<std::string>{"request", "request"}));
    SecurityApi::makeHeapObject<Impl>(Impl::Body(), "nobody")->run();
}

} // namespace
