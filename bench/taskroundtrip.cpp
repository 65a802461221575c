// A task handed from a worker to the plug-in window's thread and its answer
// back, beside a condition-variable ping-pong between two plain threads in
// the same run: the window thread's queue should cost little more than the
// wake-up of a thread.
#include "DrawnDialog/EventDispatcher.h"

#include "Common/Media/Callback.h"
#include "Core/InputParameters.h"
#include "Dialog/Task.h"
#include "platform/WindowSystem.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdint>
#include <future>
#include <mutex>
#include <thread>

namespace {

using namespace ZeroradaRudazazUdozar;

// A one-place mailbox a thread waits on.
class Signal {
public:
    void raise()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            raised_ = true;
        }
        condition_.notify_one();
    }
    void await()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        condition_.wait(lock, [this] { return raised_; });
        raised_ = false;
    }

private:
    std::mutex mutex_;
    std::condition_variable condition_;
    bool raised_ = false;
};

SecurityApi::HeapObjectPtr<Task> taskOf(std::function<void()> body)
{
    return Task::create(Task::Body(new SecurityApi::FunctionCallback<SecurityApi::NullType>(
        [body = std::move(body)](SecurityApi::NullType) { body(); })));
}

// The window thread: a browser window with the dispatcher on it and its
// message loop, until a task ends the loop.
class WindowThread {
public:
    WindowThread()
    {
        std::promise<TaskPoster> ready;
        std::future<TaskPoster> poster = ready.get_future();
        thread_ = std::thread([&ready] {
            Platform::registerWindowClass(Platform::WindowClass{
                u"zs-bench-browser", Platform::defaultWindowProcedure, true, nullptr});
            const Platform::WindowHandle browser =
                Platform::createWindowEx(u"zs-bench-browser", u"browser",
                                         Platform::WindowStylePopup | Platform::WindowStyleVisible,
                                         0, 0, 200, 150, nullptr, nullptr, nullptr);
            {
                const auto dispatcher = SecurityApi::makeHeapObject<EventDispatcher>(
                    browser, SecurityApi::makeHeapObject<InputParameters>(), nullptr, nullptr,
                    nullptr, nullptr, nullptr);
                ready.set_value(dispatcher->getTaskPoster());
                Platform::WindowMessage message;
                while (Platform::getMessage(message)) {
                    Platform::dispatchMessage(message);
                }
            }
            Platform::destroyWindow(browser);
        });
        poster_ = poster.get();
    }
    ~WindowThread()
    {
        poster_->invoke(taskOf([] { Platform::postQuitMessage(0); }));
        thread_.join();
    }

    const TaskPoster& poster() const noexcept { return poster_; }

private:
    std::thread thread_;
    TaskPoster poster_;
};

void BM_TaskToTheWindowThreadAndBack(benchmark::State& state)
{
    const WindowThread window;
    Signal answered;
    const auto task = taskOf([&answered] { answered.raise(); });
    for (auto _ : state) {
        window.poster()->invoke(task);
        answered.await();
    }
}
BENCHMARK(BM_TaskToTheWindowThreadAndBack)->UseRealTime();

void BM_ConditionVariablePingPong(benchmark::State& state)
{
    Signal ping;
    Signal pong;
    bool stop = false;
    std::thread partner([&] {
        for (;;) {
            ping.await();
            if (stop) {
                return;
            }
            pong.raise();
        }
    });
    for (auto _ : state) {
        ping.raise();
        pong.await();
    }
    stop = true;
    ping.raise();
    partner.join();
}
BENCHMARK(BM_ConditionVariablePingPong)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
