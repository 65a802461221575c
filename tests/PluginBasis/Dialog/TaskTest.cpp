#include "Dialog/Task.h"

#include "Common/Media/Callback.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::Callback;
using SecurityApi::FunctionCallback;
using SecurityApi::HeapObjectPtr;
using SecurityApi::NullType;

namespace {

Task::Body body(std::function<void()> fn)
{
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
    Task* const task = held.get();
    task->run();
    EXPECT_EQ(steps, (std::vector<int>{1, 2}));
}

} // namespace
