#include "DrawnDialog/EventDispatcher.h"
#include "DrawnDialog/BrowserCallbacksWrapper.h"
#include "DrawnDialog/TimerFactory.h"

#include "Common/Media/Callback.h"
#include "Core/AsyncHttpResult.h"
#include "platform/WindowSystem.h"
#include "support/ManualWindowClock.h"
#include "support/RecordingHttpServices.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

// The dispatcher the test window hands its messages to, and the batches
// (runs of the queue) and paints it saw.
EventDispatcher* current = nullptr;
int batch = 0;
std::vector<uint32_t> paints;

// What the dialog's window procedure does with the queue: runs it for its
// message and after every other one.
intptr_t dispatchingProcedure(Platform::WindowHandle window, uint32_t message, uintptr_t wParam,
                              intptr_t lParam)
{
    if (message == Platform::MessagePaint) {
        paints.push_back(message);
    }
    const intptr_t result = Platform::defaultWindowProcedure(window, message, wParam, lParam);
    if (current != nullptr) {
        ++batch;
        current->runTasks();
    }
    return result;
}

HeapObjectPtr<Task> taskOf(std::function<void()> body)
{
    return Task::create(Task::Body(new SecurityApi::FunctionCallback<SecurityApi::NullType>(
        [body = std::move(body)](SecurityApi::NullType) { body(); })));
}

void onAnotherThread(const std::function<void()>& body)
{
    std::thread worker(body);
    worker.join();
}

class Dispatcher : public ::testing::Test {
protected:
    void SetUp() override
    {
        batch = 0;
        paints.clear();
        Platform::registerWindowClass(
            Platform::WindowClass{u"zs-dispatcher-test", dispatchingProcedure, true});
        window = makeHeapObject<WinHandle>(Platform::createWindow(u"zs-dispatcher-test", u"d",
                                                                  Platform::WindowStylePopup, 0, 0,
                                                                  120, 80, nullptr),
                                           true);
        dispatcher = makeHeapObject<EventDispatcher>(window, http.getService(), http.postService(),
                                                     http.postXmlService());
        current = dispatcher.get();
    }
    void TearDown() override
    {
        current = nullptr;
        dispatcher = nullptr;
        window = nullptr;
        pump();
    }

    static void pump()
    {
        Platform::WindowMessage message;
        while (Platform::peekMessage(message, true)) {
            Platform::dispatchMessage(message);
        }
    }

    ZsTest::ManualWindowClock clock;
    ZsTest::RecordingHttpServices http;
    HeapObjectPtr<WinHandle> window;
    HeapObjectPtr<EventDispatcher> dispatcher;
    std::vector<std::string> ran;
};

TEST_F(Dispatcher, TwoTasksFromTheWorkerRunInOrderInOneBatch)
{
    onAnotherThread([&] {
        dispatcher->submitTask(taskOf([&] { ran.push_back("first " + std::to_string(batch)); }));
        dispatcher->postTask(taskOf([&] { ran.push_back("second " + std::to_string(batch)); }));
    });
    EXPECT_TRUE(ran.empty());
    pump();
    EXPECT_EQ(ran, (std::vector<std::string>{"first 1", "second 1"}));
}

TEST_F(Dispatcher, ATaskQueuedByATaskRunsInTheSameBatch)
{
    dispatcher->postTask(taskOf([&] {
        ran.push_back("outer " + std::to_string(batch));
        dispatcher->postTask(taskOf([&] { ran.push_back("inner " + std::to_string(batch)); }));
        ran.push_back("outer done");
    }));
    pump();
    EXPECT_EQ(ran, (std::vector<std::string>{"outer 1", "outer done", "inner 1"}));
}

TEST_F(Dispatcher, ATaskQueuedAfterTheDispatcherIsGoneDoesNothing)
{
    const TaskPoster poster = dispatcher->getTaskPoster();
    const BrowserCallbacks::HttpPostService post = dispatcher->getBrowserCallbacks()->getHttpPost();
    dispatcher->postTask(taskOf([&] { ran.push_back("queued before"); }));
    current = nullptr;
    dispatcher = nullptr;

    poster->invoke(taskOf([&] { ran.push_back("queued after"); }));
    onAnotherThread([&] {
        post->invoke(BrowserCallbacks::HttpPostParams{"_top", "u", "d", "", ""});
    });
    pump();
    EXPECT_TRUE(ran.empty()) << "tasks still queued at the end are released, not run";
    EXPECT_TRUE(http.posts().empty());
}

TEST_F(Dispatcher, ATaskThatThrowsEndsItsBatchAndLeavesTheRestQueued)
{
    dispatcher->postTask(taskOf([&] { ran.push_back("first"); }));
    dispatcher->postTask(taskOf([] { throw std::runtime_error("broken"); }));
    dispatcher->postTask(taskOf([&] { ran.push_back("third"); }));
    EXPECT_THROW(dispatcher->runTasks(), std::runtime_error);
    EXPECT_EQ(ran, (std::vector<std::string>{"first"}));
    // The lock went with the exception: the worker can queue again.
    onAnotherThread([&] { dispatcher->postTask(taskOf([&] { ran.push_back("fourth"); })); });
    dispatcher->runTasks();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "third", "fourth"}));
}

TEST_F(Dispatcher, BrowserRequestsOfTheWorkerReachTheHostOnTheWindowThread)
{
    const HeapObjectPtr<BrowserCallbacksWrapper> wrapper = dispatcher->getBrowserCallbacks();
    StartData start;
    wrapper->fill(start);
    auto result = makeHeapObject<AsyncHttpResult>();
    onAnotherThread([&] {
        BrowserCallbacks::HttpGetParams get{"frame", "https://bank.example/cancel"};
        start.httpGet->invoke(get);
        BrowserCallbacks::HttpPostParams post{"_self", "https://bank.example/return", "a=1",
                                              "application/x-www-form-urlencoded", "X-A: b"};
        start.httpPost->invoke(post);
        BrowserCallbacks::HttpPostXmlParams xml;
        xml.url = "https://bank.example/secmsg";
        xml.timeoutSeconds = 30;
        xml.data = "<secMsgFromCard/>";
        xml.result = result;
        start.httpPostXml->invoke(xml);
    });
    EXPECT_TRUE(http.gets().empty());
    EXPECT_TRUE(http.posts().empty());
    EXPECT_TRUE(http.xmlPosts().empty());

    pump();
    ASSERT_EQ(http.gets().size(), 1u);
    EXPECT_EQ(http.gets()[0].target, "frame");
    EXPECT_EQ(http.gets()[0].url, "https://bank.example/cancel");
    ASSERT_EQ(http.posts().size(), 1u);
    EXPECT_EQ(http.posts()[0].data, "a=1");
    EXPECT_EQ(http.posts()[0].contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(http.posts()[0].additionalHeaderLine, "X-A: b");
    ASSERT_EQ(http.xmlPosts().size(), 1u);
    EXPECT_EQ(http.xmlPosts()[0].timeoutSeconds, 30);
    EXPECT_EQ(http.xmlPosts()[0].result.get(), result.get());
    EXPECT_TRUE(http.answerXml("<secMsgToCard/>"));
    EXPECT_EQ(result->responseText, "<secMsgToCard/>");
}

TEST_F(Dispatcher, AServiceCalledAfterItsWrapperIsGoneReachesNobody)
{
    const BrowserCallbacks::HttpGetService get = dispatcher->getBrowserCallbacks()->getHttpGet();
    const TaskPoster poster = dispatcher->getTaskPoster();
    auto lone =
        makeHeapObject<BrowserCallbacksWrapper>(poster, http.getService(), nullptr, nullptr);
    const BrowserCallbacks::HttpGetService loneGet = lone->getHttpGet();
    const BrowserCallbacks::HttpPostService lonePost = lone->getHttpPost();
    lonePost->invoke(BrowserCallbacks::HttpPostParams{"t", "u", "", "", ""});
    pump();
    EXPECT_TRUE(http.posts().empty()) << "a host without that service gets nothing";

    lone = nullptr;
    loneGet->invoke(BrowserCallbacks::HttpGetParams{"t", "https://bank.example/"});
    pump();
    EXPECT_TRUE(http.gets().empty());
    get->invoke(BrowserCallbacks::HttpGetParams{"t", "https://bank.example/"});
    pump();
    EXPECT_EQ(http.gets().size(), 1u);
}

TEST_F(Dispatcher, APaintRequestOfTheWorkerPaintsTheWindowFromTheWindowThread)
{
    onAnotherThread([&] { dispatcher->requestPaint(); });
    Platform::DeviceRect update{};
    EXPECT_FALSE(Platform::getUpdateRect(window->get(), update));
    pump();
    EXPECT_EQ(paints.size(), 1u);
    EXPECT_FALSE(Platform::getUpdateRect(window->get(), update));
}

TEST_F(Dispatcher, TimersOnItsQueueArmWhenItsMessageArrives)
{
    const auto factory = makeHeapObject<TimerFactory>(
        window, dispatcher->getTaskPoster(),
        Timer::Action(new SecurityApi::FunctionCallback<SecurityApi::NullType>(
            [&](SecurityApi::NullType) { ran.push_back("after"); })));
    const HeapObjectPtr<Timer> timer = factory->createTimer();
    onAnotherThread([&] {
        timer->start(200.0, Timer::Action(new SecurityApi::FunctionCallback<SecurityApi::NullType>(
                                [&](SecurityApi::NullType) { ran.push_back("fired"); })));
    });
    pump();
    EXPECT_TRUE(timer->isActive());
    clock.advance(200);
    pump();
    EXPECT_EQ(ran, (std::vector<std::string>{"fired", "after"}));
}

} // namespace
