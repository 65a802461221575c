/*
 * Drives an event dispatcher with simulated input, window messages and tasks, and checks what
 * reaches a recording dialog put in the place of the real one. The fixture makes a browser window,
 * puts the dispatcher on it and pumps the message queue, so that a test begins with an empty call
 * list. The input helpers queue events and pump them at once, while work queued by another thread
 * waits until the test pumps or runs the tasks itself. Click counts and timers follow a manual
 * clock that a test advances. Teardown lets go of keys, capture and focus, which would otherwise
 * carry over into the next test.
 */
#include "DrawnDialog/EventDispatcher.h"
#include "DrawnDialog/BrowserCallbacksWrapper.h"
#include "DrawnDialog/EventDispatcherGui.h"
#include "DrawnDialog/GuiDrawer.h"
#include "DrawnDialog/TimerFactory.h"

#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Media/Callback.h"
#include "Core/AsyncHttpResult.h"
#include "platform/WindowSystem.h"
#include "support/ManualWindowClock.h"
#include "support/RecordingHttpServices.h"
#include "support/RecordingLogger.h"
#include "support/ScriptedSystemDialogs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

// Place and size of the browser window on the screen. The child covers it from its upper left
// corner, so the client point 10, 20 is the screen point 110, 120.
constexpr int32_t kLeft = 100;
constexpr int32_t kTop = 100;
constexpr int32_t kWidth = 200;
constexpr int32_t kHeight = 150;

// The dialog as the dispatcher drives it: every call but the after-event
// work as one line.
class RecordingDialog : public SecurityApi::HeapObject, public EventDispatcherGui {
public:
    std::vector<std::string> calls;
    // Counted apart from calls, so that the exact lists the tests compare do not depend on how
    // often this work is done.
    int afterEvents = 0;
    // Zero until the first resize; afterwards getWidth and getHeight answer with what the
    // dispatcher last set.
    int32_t width = 0;
    int32_t height = 0;
    // Null unless a test sets one. The dispatcher asks for it through getDispatcherLogger, so it
    // can be set after the dispatcher was made.
    HeapObjectPtr<SecurityApi::Logger> logger;
    // Thrown by the next press.
    std::function<void()> pressThrows;
    GuiColour paintColour{10, 120, 230};

    void resize(int32_t w, int32_t h) override
    {
        width = w;
        height = h;
        calls.push_back("resize " + std::to_string(w) + " " + std::to_string(h));
    }
    void paint(int32_t x, int32_t y, int32_t w, int32_t h, GuiDrawer& drawer) override
    {
        calls.push_back("paint " + std::to_string(x) + " " + std::to_string(y) + " " +
                        std::to_string(w) + " " + std::to_string(h));
        drawer.getImpl()->fillRect(0, 0, w, h, paintColour);
    }
    int32_t getWidth() const override { return width; }
    int32_t getHeight() const override { return height; }
    void onMousePressed(int32_t x, int32_t y, int32_t clickCount) override
    {
        calls.push_back(at("press", x, y) + " " + std::to_string(clickCount));
        // The function is taken out of the member before it is called, so it throws for one press
        // and the next press is plain again. The press itself is already recorded by then.
        if (auto thrower = std::exchange(pressThrows, nullptr)) {
            thrower();
        }
    }
    void onMouseReleased(int32_t x, int32_t y, int32_t clickCount) override
    {
        calls.push_back(at("release", x, y) + " " + std::to_string(clickCount));
    }
    void onMouseEntered(int32_t x, int32_t y) override { calls.push_back(at("enter", x, y)); }
    void onMouseMoved(int32_t x, int32_t y) override { calls.push_back(at("move", x, y)); }
    void onMouseLeft(int32_t x, int32_t y) override { calls.push_back(at("leave", x, y)); }
    void onMouseWheel(int32_t x, int32_t y, int32_t delta) override
    {
        calls.push_back(at("wheel", x, y) + " " + std::to_string(delta));
    }
    void onFocusGained() override { calls.push_back("focus"); }
    void onFocusLost() override { calls.push_back("blur"); }
    void onKey(const GuiKeyEvent& event) override
    {
        // The text is added only when there is one: a key without text gives "key 16", a typed
        // letter gives "key 23 a".
        calls.push_back("key " + std::to_string(event.code) +
                        (event.text.empty() ? "" : " " + event.text));
    }
    void onHiddenPress() override { calls.push_back("hidden"); }
    void afterEvent() override { ++afterEvents; }
    void handleException(const SecurityApi::BaseException& exception) override
    {
        calls.push_back(std::string("exception ") + exception.what());
    }
    HeapObjectPtr<SecurityApi::Logger> getDispatcherLogger() const override { return logger; }

    // The lines of one kind only.
    std::vector<std::string> only(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& call : calls) {
            // With a start position of 0, rfind can match only at the beginning of the line, so
            // this is a prefix test. "key" therefore finds "key 0" as well as "key 23 a".
            if (call.rfind(prefix, 0) == 0) {
                found.push_back(call);
            }
        }
        return found;
    }

private:
    static std::string at(const char* what, int32_t x, int32_t y)
    {
        return std::string(what) + " " + std::to_string(x) + " " + std::to_string(y);
    }
};

// The task owns the body, but the bodies in these tests capture by reference. What they refer to
// has to live until the task has run or been released.
HeapObjectPtr<Task> taskOf(std::function<void()> body)
{
    return Task::create(Task::Body(new SecurityApi::FunctionCallback<SecurityApi::NullType>(
        [body = std::move(body)](SecurityApi::NullType) { body(); })));
}

// Joins before it returns, so everything the body queued is in place when the test goes on.
// Nothing is pumped meanwhile: a body that waited for the window thread would block forever.
void onAnotherThread(const std::function<void()>& body)
{
    std::thread worker(body);
    worker.join();
}

// Runs until the queue is empty, which includes messages posted while others are handled. A
// handler that posted a new message each time would keep it from ending.
void pump()
{
    Platform::WindowMessage message;
    while (Platform::peekMessage(message, true)) {
        Platform::dispatchMessage(message);
    }
}

// Does no more than the default procedure, but has an address of its own. That lets a test tell
// whether the dispatcher put the browser window's former procedure back.
intptr_t browserProcedure(Platform::WindowHandle window, uint32_t message, uintptr_t wParam,
                          intptr_t lParam)
{
    return Platform::defaultWindowProcedure(window, message, wParam, lParam);
}

// A shown top-level "browser" window with the dispatcher on it, on the
// manual clock; the test thread is the window thread.
class Dispatcher : public ::testing::Test {
protected:
    void SetUp() override
    {
        Platform::registerWindowClass(
            Platform::WindowClass{u"zs-dispatcher-browser", browserProcedure, true, nullptr});
        browser = makeBrowser(kLeft, kTop);
        dispatcher = makeDispatcher(browser, dialog);
        child = dispatcher->getWindow()->get();
        // Making the dispatcher already sizes the dialog. What was recorded up to here is dropped,
        // so that tests can compare whole call lists.
        pump();
        dialog->calls.clear();
    }
    void TearDown() override
    {
        Platform::releaseCapture();
        // A negative state means that the key is down. A key may still be held when a test ends
        // early at a failed ASSERT, or when it does not release it itself, as with Shift in
        // ShiftUpGoesOnToThePreviousProcedure.
        for (uint32_t key : {Platform::KeyShift, Platform::KeyControl, Platform::KeyAlt,
                             Platform::KeyLeftButton}) {
            if (Platform::getAsyncKeyState(key) < 0) {
                Platform::inputKey(key, false);
            }
        }
        pump();
        Platform::setFocus(nullptr);
        // The dispatcher goes before the windows, because its end restores the procedure of the
        // browser window and destroys the child, which needs the browser window to be there still.
        // One test turns this order round on purpose.
        dispatcher = nullptr;
        for (Platform::WindowHandle window : made) {
            Platform::destroyWindow(window);
        }
        pump();
    }

    Platform::WindowHandle makeBrowser(int32_t x, int32_t y)
    {
        const Platform::WindowHandle window =
            Platform::createWindowEx(u"zs-dispatcher-browser", u"browser",
                                     Platform::WindowStylePopup | Platform::WindowStyleVisible, x,
                                     y, kWidth, kHeight, nullptr, nullptr, nullptr);
        // The newest window lies on top and would cover an older one at the same place, which
        // changes what the dispatcher finds visible. Second windows are therefore placed beside
        // the first.
        Platform::bringWindowToTop(window);
        made.push_back(window);
        return window;
    }

    HeapObjectPtr<EventDispatcher> makeDispatcher(Platform::WindowHandle parent,
                                                  HeapObjectPtr<RecordingDialog>& target)
    {
        // The dispatcher asks for its dialog while it is being made, so the target is filled
        // first. The callback holds a reference to the caller's variable and not a copy of the
        // pointer.
        target = makeHeapObject<RecordingDialog>();
        return makeHeapObject<EventDispatcher>(
            parent, makeHeapObject<InputParameters>(), http.getService(), http.postService(),
            http.postXmlService(), dialogs,
            [&target](EventDispatcher::GuiParts parts) -> HeapObjectPtr<SecurityApi::HeapObject> {
                // EXPECT and not ASSERT, because ASSERT leaves with a plain return, which a lambda
                // that returns a value does not allow.
                EXPECT_TRUE(parts.clipboard && parts.timerFactory && parts.textDrawerFactory &&
                            parts.operationFactory && parts.taskSubmitter && parts.paintRequest);
                return target;
            });
    }

    // Client coordinates of the child window to the screen.
    static void mouse(Platform::MouseAction action, int32_t x, int32_t y, int32_t wheel = 0)
    {
        // A failed ASSERT in this helper ends the helper and not the test that called it; the test
        // goes on with the failure recorded.
        ASSERT_TRUE(Platform::inputMouse(action, kLeft + x, kTop + y, wheel));
        pump();
    }
    static void click(int32_t x, int32_t y)
    {
        mouse(Platform::MouseAction::LeftDown, x, y);
        mouse(Platform::MouseAction::LeftUp, x, y);
    }
    static void key(uint32_t virtualKey)
    {
        ASSERT_TRUE(Platform::inputKey(virtualKey, true));
        ASSERT_TRUE(Platform::inputKey(virtualKey, false));
        pump();
    }
    static void hold(const std::vector<uint32_t>& modifiers, bool down)
    {
        for (uint32_t modifier : modifiers) {
            ASSERT_TRUE(Platform::inputKey(modifier, down));
        }
        pump();
    }

    // Members are destroyed in reverse order, so the clock, the HTTP services and the system
    // dialogs outlive the dispatcher declared below them.
    ZsTest::ManualWindowClock clock;
    ZsTest::RecordingHttpServices http;
    std::shared_ptr<Platform::ScriptedSystemDialogs> dialogs =
        std::make_shared<Platform::ScriptedSystemDialogs>();
    // Windows to destroy in TearDown. A test that creates one without makeBrowser has to add it
    // here itself.
    std::vector<Platform::WindowHandle> made;
    Platform::WindowHandle browser = nullptr;
    Platform::WindowHandle child = nullptr;
    HeapObjectPtr<RecordingDialog> dialog;
    HeapObjectPtr<EventDispatcher> dispatcher;
    // Filled by the tasks of a test in the order they run, so one comparison checks both which
    // tasks ran and in what order.
    std::vector<std::string> ran;
};

TEST_F(Dispatcher, CoversTheBrowserWindowWithItsChildWindowAndSizesTheDialog)
{
    EXPECT_EQ(Platform::getParent(child), browser);
    EXPECT_TRUE(Platform::isWindowVisible(child));
    Platform::DeviceRect client;
    ASSERT_TRUE(Platform::getClientRect(child, client));
    EXPECT_EQ(client, (Platform::DeviceRect{0, 0, kWidth, kHeight}));
    EXPECT_EQ(dialog->width, kWidth);
    EXPECT_EQ(dialog->height, kHeight);
    // Both windows carry the dispatcher's address under the same property name, but each has a
    // window procedure of its own. The tests of the dispatcher's end check that the property is
    // gone again.
    EXPECT_EQ(Platform::getWindowProperty(browser, u"ZantrelSign_instance"), dispatcher.get());
    EXPECT_EQ(Platform::getWindowProperty(child, u"ZantrelSign_instance"), dispatcher.get());
    EXPECT_EQ(Platform::getWindowProcedure(child), &EventDispatcher::windowProc);
    EXPECT_EQ(Platform::getWindowProcedure(browser), &EventDispatcher::parentWindowProc);
}

TEST_F(Dispatcher, ASecondInstanceRegistersTheClassInVainAndStillGetsItsWindow)
{
    // The first window ends at 300 on the screen and this one starts at 400, so neither covers the
    // other.
    const Platform::WindowHandle second = makeBrowser(kLeft + 300, kTop);
    HeapObjectPtr<RecordingDialog> secondDialog;
    const auto secondDispatcher = makeDispatcher(second, secondDialog);
    ASSERT_NE(secondDispatcher->getWindow()->get(), nullptr);
    EXPECT_EQ(Platform::getParent(secondDispatcher->getWindow()->get()), second);
    // Nothing was pumped since the dispatcher was made, so this one resize came while it was being
    // made.
    EXPECT_EQ(secondDialog->calls, (std::vector<std::string>{"resize 200 150"}));
}

TEST_F(Dispatcher, ResizingTheBrowserWindowResizesTheChildAndTheDialog)
{
    ASSERT_TRUE(Platform::setWindowPos(browser, nullptr, kLeft, kTop, 320, 240,
                                       Platform::WindowPosNoZOrder));
    pump();
    Platform::DeviceRect client;
    ASSERT_TRUE(Platform::getClientRect(child, client));
    EXPECT_EQ(client, (Platform::DeviceRect{0, 0, 320, 240}));
    EXPECT_EQ(dialog->only("resize"), (std::vector<std::string>{"resize 320 240"}));

    // No pump follows: the dialog has its new size by the time the call returns.
    dispatcher->setWindowPos(100, 50);
    EXPECT_EQ(dialog->only("resize").back(), "resize 100 50");
}

TEST_F(Dispatcher, ClickCountsGrowWithinTheDoubleClickTimeAndStartAgainAfterIt)
{
    // The presses come at 0, 200 and 400 milliseconds, all within 500 of the first, and count 1, 2
    // and 3. The next one comes at 500, only 100 after the third, and still counts 1, because
    // later presses do not prolong the time that runs from the first.
    ASSERT_EQ(Platform::getDoubleClickTime(), 500u);
    click(10, 20);
    clock.advance(200);
    pump();
    click(11, 20);
    clock.advance(200);
    pump();
    // For an integer -0 is plain 0, so the line reads "press 12 0 3".
    click(12, -0);
    EXPECT_EQ(dialog->only("press"),
              (std::vector<std::string>{"press 10 20 1", "press 11 20 2", "press 12 0 3"}));
    EXPECT_EQ(dialog->only("release"),
              (std::vector<std::string>{"release 10 20 1", "release 11 20 2", "release 12 0 3"}));
    EXPECT_EQ(Platform::getFocus(), child);
    EXPECT_EQ(Platform::getCapture(), nullptr) << "the release lets the mouse go";

    clock.advance(100); // the timer of the first press fires now
    pump();
    click(30, 40);
    EXPECT_EQ(dialog->only("press").back(), "press 30 40 1");
    EXPECT_GT(dialog->afterEvents, 0);
}

TEST_F(Dispatcher, APressUnderAPopUpGoesToTheHiddenPressAndStillCounts)
{
    const Platform::WindowHandle popup = Platform::createWindowEx(
        u"zs-dispatcher-browser", u"pop-up",
        Platform::WindowStylePopup | Platform::WindowStyleVisible, kLeft + kWidth - 30,
        kTop + kHeight - 30, 100, 100, nullptr, nullptr, nullptr);
    made.push_back(popup);
    Platform::bringWindowToTop(popup);
    EXPECT_FALSE(dispatcher->isFullyVisible());

    mouse(Platform::MouseAction::LeftDown, 10, 10);
    EXPECT_EQ(Platform::getFocus(), child);
    EXPECT_EQ(Platform::getCapture(), child);
    mouse(Platform::MouseAction::LeftUp, 10, 10);
    ASSERT_TRUE(Platform::inputText(u"a"));
    pump();
    EXPECT_EQ(dialog->only("hidden").size(), 4u) << "press, release, key and character";
    EXPECT_TRUE(dialog->only("press").empty());
    EXPECT_TRUE(dialog->only("key").empty());

    Platform::showWindow(popup, Platform::ShowHide);
    click(10, 10);
    // The clock has not moved since the held-back press. That one counted as 1 although the dialog
    // did not get it as a press, so this one is the second.
    EXPECT_EQ(dialog->only("press"), (std::vector<std::string>{"press 10 10 2"}));
}

// The inset is the number of pixels by which the child sticks out of the browser window on each
// side and is therefore cut off.
struct VisibilityCase {
    int32_t inset;
    bool visible;
};

class DispatcherVisibility : public Dispatcher,
                             public ::testing::WithParamInterface<VisibilityCase> {};

TEST_P(DispatcherVisibility, APixelHiddenOnEachSideStillCountsAsVisible)
{
    const auto logger = makeHeapObject<ZsTest::RecordingLogger>();
    dialog->logger = logger;
    const int32_t inset = GetParam().inset;
    // The child reaches past the browser's client area on every side.
    ASSERT_TRUE(Platform::setWindowPos(child, nullptr, -inset, -inset, kWidth + 2 * inset,
                                       kHeight + 2 * inset, Platform::WindowPosNoZOrder));
    pump();
    // With an inset of 1 the child is 202 by 152, of which 200 by 150 can be seen from 1, 1 on;
    // that passes as visible though it is not exact. With an inset of 2 it is 204 by 154, and the
    // same visible part is no longer enough.
    EXPECT_EQ(dispatcher->isFullyVisible(), GetParam().visible);
    const std::string size = std::to_string(kWidth) + " x " + std::to_string(kHeight);
    const std::string whole =
        std::to_string(kWidth + 2 * inset) + " x " + std::to_string(kHeight + 2 * inset);
    const std::string result = GetParam().visible ? "true" : "false";
    // The whole log is compared, so these four lines must come from the single call above; moving
    // the child and pumping may not add any.
    EXPECT_EQ(logger->lines,
              (std::vector<std::string>{
                  "DBG EventDispatcher::isFullyVisible: (clipType == SIMPLEREGION): true",
                  "DBG EventDispatcher::isFullyVisible: clipRect = (" + std::to_string(inset) +
                      ", " + std::to_string(inset) + ") (" + size + ")",
                  "DBG EventDispatcher::isFullyVisible: clientRect = (0, 0) (" + whole + ")",
                  "DBG EventDispatcher::isFullyVisible: exact: false result: " + result}));

    logger->lines.clear();
    // The press goes by the same answer: the inset of 1 lets it through to the dialog, the inset
    // of 2 turns it into a hidden press.
    mouse(Platform::MouseAction::LeftDown, 50, 50);
    EXPECT_EQ(dialog->only("press").size(), GetParam().visible ? 1u : 0u);
    EXPECT_EQ(dialog->only("hidden").size(), GetParam().visible ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Insets, DispatcherVisibility,
                         ::testing::Values(VisibilityCase{1, true}, VisibilityCase{2, false}));

TEST_F(Dispatcher, AWholeVisibleWindowLogsNothing)
{
    const auto logger = makeHeapObject<ZsTest::RecordingLogger>();
    dialog->logger = logger;
    EXPECT_TRUE(dispatcher->isFullyVisible());
    EXPECT_TRUE(logger->lines.empty());
}

TEST_F(Dispatcher, TheMouseEntersMovesAndLeaves)
{
    ASSERT_TRUE(Platform::postMessage(child, Platform::MessageMouseLeave, 0, 0));
    pump();
    EXPECT_TRUE(dialog->calls.empty()) << "a leave without a move does nothing";

    mouse(Platform::MouseAction::Move, 5, 6);
    mouse(Platform::MouseAction::Move, 7, 8);
    // Onto another window beside the browser's.
    makeBrowser(kLeft + kWidth + 20, kTop);
    // Screen point 350, 100 lies in the second window, which starts at 320, 100. The leave is
    // reported as -5, -5 and not at the mouse's real place, and the move that follows counts as a
    // new enter.
    ASSERT_TRUE(Platform::inputMouse(Platform::MouseAction::Move, kLeft + kWidth + 50, kTop));
    pump();
    mouse(Platform::MouseAction::Move, 9, 10);
    EXPECT_EQ(dialog->calls,
              (std::vector<std::string>{"enter 5 6", "move 7 8", "leave -5 -5", "enter 9 10"}));
}

TEST_F(Dispatcher, AWheelNotchTowardsTheUserArrivesPositiveAtClientCoordinates)
{
    Platform::setFocus(child);
    // The sign is turned on the way: -120 from the platform reaches the dialog as 120. On Windows
    // wheel messages carry screen coordinates, unlike the other mouse messages here, so 140, 130
    // has to be turned into 40, 30.
    mouse(Platform::MouseAction::Wheel, 40, 30, -Platform::WheelDelta);
    mouse(Platform::MouseAction::Wheel, 41, 31, Platform::WheelDelta);
    EXPECT_EQ(dialog->only("wheel"),
              (std::vector<std::string>{"wheel 40 30 120", "wheel 41 31 -120"}));
}

TEST_F(Dispatcher, FocusOfTheBrowserWindowPassesToTheChild)
{
    Platform::setFocus(browser);
    pump();
    EXPECT_EQ(Platform::getFocus(), child);
    EXPECT_EQ(dialog->calls, (std::vector<std::string>{"focus"}));
    // No pump is needed, since the loss of the focus is delivered within the call.
    Platform::setFocus(nullptr);
    EXPECT_EQ(dialog->calls, (std::vector<std::string>{"focus", "blur"}));
    // Activation values 1 and 2 count as gaining the focus and 0 as losing it. Any other value,
    // such as the 3 below, must leave the dialog alone.
    for (const auto& [activation, expected] :
         std::vector<std::pair<uintptr_t, std::string>>{{1, "focus"}, {2, "focus"}, {0, "blur"}}) {
        dialog->calls.clear();
        Platform::sendMessage(child, Platform::MessageActivate, activation, 0);
        EXPECT_EQ(dialog->calls, (std::vector<std::string>{expected})) << activation;
    }
    dialog->calls.clear();
    Platform::sendMessage(child, Platform::MessageActivate, 3, 0);
    EXPECT_TRUE(dialog->calls.empty());
}

struct KeyCase {
    std::vector<uint32_t> modifiers;
    uint32_t key;
    std::string expected; // empty: no event
};

class DispatcherKeys : public Dispatcher, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(DispatcherKeys, KeysGoingDownTranslateByTheirModifiers)
{
    Platform::setFocus(child);
    pump();
    hold(GetParam().modifiers, true);
    // Cleared after the modifiers have gone down, so that the lines compared below belong to the
    // key under test and not to the holding of Shift or Control.
    dialog->calls.clear();
    key(GetParam().key);
    hold(GetParam().modifiers, false);
    const std::vector<std::string> keys = dialog->only("key");
    if (GetParam().expected.empty()) {
        // The text after << is evaluated only when the check fails, and then there is at least one
        // key, so front has something to return.
        EXPECT_TRUE(keys.empty()) << keys.front();
    } else {
        EXPECT_EQ(keys, (std::vector<std::string>{GetParam().expected}));
    }
}

using Platform::KeyAlt;
using Platform::KeyControl;
using Platform::KeyShift;

// Shift and Control together give the same code in either order of holding, as 7 for Left and 9
// for Right show. A navigation key with a combination that has no code gives no event. A character
// key without a code of its own arrives as 23 with its character: Control, Shift and C give
// character 3, as C is the third letter.
INSTANTIATE_TEST_SUITE_P(
    Table, DispatcherKeys,
    ::testing::Values(
        KeyCase{{}, Platform::KeyLeft, "key 0"}, KeyCase{{KeyShift}, Platform::KeyLeft, "key 1"},
        KeyCase{{}, Platform::KeyRight, "key 2"}, KeyCase{{KeyShift}, Platform::KeyRight, "key 3"},
        KeyCase{{}, Platform::KeyUp, "key 4"}, KeyCase{{}, Platform::KeyDown, "key 5"},
        KeyCase{{KeyControl}, Platform::KeyLeft, "key 6"},
        KeyCase{{KeyControl, KeyShift}, Platform::KeyLeft, "key 7"},
        KeyCase{{KeyControl}, Platform::KeyRight, "key 8"},
        KeyCase{{KeyShift, KeyControl}, Platform::KeyRight, "key 9"},
        KeyCase{{}, Platform::KeyHome, "key 10"}, KeyCase{{KeyShift}, Platform::KeyHome, "key 11"},
        KeyCase{{}, Platform::KeyEnd, "key 12"}, KeyCase{{KeyShift}, Platform::KeyEnd, "key 13"},
        KeyCase{{}, Platform::KeyDelete, "key 15"}, KeyCase{{KeyShift}, Platform::KeyUp, ""},
        KeyCase{{KeyControl}, Platform::KeyDown, ""}, KeyCase{{KeyShift}, Platform::KeyDelete, ""},
        KeyCase{{KeyControl}, Platform::KeyHome, ""}, KeyCase{{KeyAlt}, Platform::KeyLeft, ""},
        KeyCase{{KeyAlt, KeyShift}, Platform::KeyEnd, ""},
        // Characters.
        KeyCase{{}, Platform::KeyBackspace, "key 14"},
        KeyCase{{KeyShift}, Platform::KeyBackspace, "key 23 \b"},
        KeyCase{{}, Platform::KeyEscape, "key 16"}, KeyCase{{}, Platform::KeyReturn, "key 17"},
        KeyCase{{KeyShift}, Platform::KeyReturn, "key 23 \r"},
        KeyCase{{}, Platform::KeyTab, "key 18"}, KeyCase{{KeyShift}, Platform::KeyTab, "key 19"},
        KeyCase{{KeyControl}, 'X', "key 20"}, KeyCase{{KeyControl}, 'C', "key 21"},
        KeyCase{{KeyControl}, 'V', "key 22"}, KeyCase{{KeyControl, KeyShift}, 'C', "key 23 \x03"}));

TEST_F(Dispatcher, ShiftUpGoesOnToThePreviousProcedure)
{
    Platform::setFocus(child);
    hold({KeyShift}, true);
    // The class's own procedure answers 0 for a key; the dispatcher did not
    // take it, so the result is that procedure's, not its own -1.
    EXPECT_EQ(Platform::sendMessage(child, Platform::MessageKeyDown, Platform::KeyUp, 0), 0);
    EXPECT_TRUE(dialog->only("key").empty());
    // On Windows a nonzero answer says that the background is dealt with, so nothing else erases
    // it.
    EXPECT_EQ(Platform::sendMessage(child, Platform::MessageEraseBackground, 0, 0), 1);
    EXPECT_TRUE(dialog->only("paint").empty()) << "erasing paints nothing";
}

TEST_F(Dispatcher, TypedTextArrivesOneCharacterAtATimeAndAPairAsOne)
{
    Platform::setFocus(child);
    // Five characters in six UTF-16 units, as U+1F600 takes two. Its units must be joined before
    // the conversion to UTF-8, which gives one event with four bytes; the umlaut gives two bytes
    // and the euro sign three.
    ASSERT_TRUE(Platform::inputText(u"a\u00e4\u20ac\U0001F600z"));
    pump();
    EXPECT_EQ(dialog->only("key"),
              (std::vector<std::string>{"key 23 a", "key 23 \xc3\xa4", "key 23 \xe2\x82\xac",
                                        "key 23 \xf0\x9f\x98\x80", "key 23 z"}));
}

TEST_F(Dispatcher, AUnitOfAPairWithoutItsPartnerIsDropped)
{
    Platform::setFocus(child);
    // Eight units give four events. The first 0xD83D is dropped when y follows it, and 0xDE00
    // after y has no first half. Of the two 0xD83D at the end the earlier is dropped, while the
    // later still pairs with 0xDE00 to U+1F600.
    const char16_t lone[] = {u'x', 0xD83D, u'y', 0xDE00, u'w', 0xD83D, 0xD83D, 0xDE00};
    ASSERT_TRUE(Platform::inputText(std::u16string_view(lone, std::size(lone))));
    pump();
    EXPECT_EQ(dialog->only("key"), (std::vector<std::string>{"key 23 x", "key 23 y", "key 23 w",
                                                             "key 23 \xf0\x9f\x98\x80"}));
}

TEST_F(Dispatcher, FiveRepaintRequestsGiveOnePaintOfTheWholeDialog)
{
    onAnotherThread([&] {
        for (int i = 0; i < 5; ++i) {
            dispatcher->requestPaint();
        }
    });
    pump();
    EXPECT_EQ(dialog->only("paint"), (std::vector<std::string>{"paint 0 0 200 150"}));
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(Platform::captureWindow(child, width, height, pixels));
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight));
    // Red is in the lowest byte, then green, then blue: 10, 120 and 230 give 0xE6780A. The first
    // and the last pixel together show that the fill reached both ends of the window.
    const uint32_t expected = 10u | (120u << 8) | (230u << 16);
    EXPECT_EQ(pixels.front(), expected);
    EXPECT_EQ(pixels.back(), expected);
}

TEST_F(Dispatcher, AnExceptionOfTheDialogNeverLeavesTheWindowProcedure)
{
    // This exception is of the library's own kind, so it is handed to the dialog's
    // handleException. The std::runtime_error further down is not; it is swallowed and the count
    // of exceptions stays at 1.
    dialog->pressThrows = [] {
        SecurityApi::raise<SecurityApi::SimpleException>(SecurityApi::ErrorSource{"test"},
                                                         "broken press");
    };
    mouse(Platform::MouseAction::LeftDown, 1, 1);
    EXPECT_EQ(dialog->only("exception").size(), 1u);
    EXPECT_NE(dialog->only("exception")[0].find("broken press"), std::string::npos);
    mouse(Platform::MouseAction::LeftUp, 1, 1);

    dialog->pressThrows = [] { throw std::runtime_error("not ours"); };
    mouse(Platform::MouseAction::LeftDown, 1, 1);
    EXPECT_EQ(dialog->only("exception").size(), 1u) << "other exceptions end the message quietly";
    mouse(Platform::MouseAction::LeftUp, 1, 1);
    // Both releases came through, so the window goes on handling messages after either kind of
    // exception.
    EXPECT_EQ(dialog->only("release").size(), 2u);
}

TEST_F(Dispatcher, ItsEndUnhooksBothWindowsAndDestroysTheChild)
{
    // The task is still queued when the dispatcher ends. The pump at the end of the test gives its
    // message, should there still be one, the chance to run it, and it must not.
    dispatcher->postTask(taskOf([&] { ran.push_back("queued"); }));
    dispatcher = nullptr;
    dialog = nullptr;
    EXPECT_EQ(Platform::getWindowProperty(browser, u"ZantrelSign_instance"), nullptr);
    EXPECT_EQ(Platform::getWindowProcedure(browser), &browserProcedure);
    EXPECT_FALSE(Platform::isWindow(child));
    pump();
    EXPECT_TRUE(ran.empty());
}

TEST_F(Dispatcher, ABrowserWindowDestroyedFirstTakesTheChildAlongAndTheEndStillSucceeds)
{
    ASSERT_TRUE(Platform::destroyWindow(browser));
    pump();
    EXPECT_FALSE(Platform::isWindow(child));
    // With the child gone the question about visibility throws, whereas a paint request is ignored
    // without an error.
    EXPECT_THROW(dispatcher->isFullyVisible(), SecurityApi::SimpleException);
    dispatcher->requestPaint();
    pump();
    EXPECT_TRUE(dialog->only("paint").empty());
    dispatcher = nullptr;
    EXPECT_EQ(Platform::getWindowProperty(child, u"ZantrelSign_instance"), nullptr);
}

TEST_F(Dispatcher, TwoTasksFromTheWorkerRunInOrderInOneBatch)
{
    onAnotherThread([&] {
        dispatcher->submitTask(taskOf([&] { ran.push_back("first"); }));
        dispatcher->postTask(taskOf([&] { ran.push_back("second"); }));
    });
    EXPECT_TRUE(ran.empty());
    Platform::WindowMessage message;
    // One message is taken by hand in place of a pump. With a pump the test could not tell one
    // message that runs both tasks from two messages that run one each.
    ASSERT_TRUE(Platform::peekMessage(message, true));
    Platform::dispatchMessage(message);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"})) << "one message ran both";
    pump();
    EXPECT_EQ(ran.size(), 2u);
}

TEST_F(Dispatcher, ATaskQueuedByATaskRunsInTheSameBatch)
{
    dispatcher->postTask(taskOf([&] {
        ran.push_back("outer");
        // Posting from within a task puts the new one behind the running one and does not run it
        // on the spot, hence "outer done" before "inner". The batch goes on until the queue is
        // empty.
        dispatcher->postTask(taskOf([&] { ran.push_back("inner"); }));
        ran.push_back("outer done");
    }));
    dispatcher->runTasks();
    EXPECT_EQ(ran, (std::vector<std::string>{"outer", "outer done", "inner"}));
}

TEST_F(Dispatcher, AnotherThreadQueuesWhileALongTaskRunsAndItsTaskJoinsTheBatch)
{
    // As a system dialog's task does: it waits for another thread, which
    // queues a task of its own before it answers.
    std::mutex mutex;
    std::condition_variable changed;
    bool queued = false;
    std::thread other;
    dispatcher->postTask(taskOf([&] {
        ran.push_back("dialog");
        other = std::thread([&] {
            dispatcher->postTask(taskOf([&] { ran.push_back("from the other thread"); }));
            std::lock_guard lock(mutex);
            queued = true;
            changed.notify_all();
        });
        std::unique_lock lock(mutex);
        // If the dispatcher kept its queue locked while a task runs, the other thread would hang
        // in postTask and this wait would end after 20 seconds with "never answered". The
        // condition is checked before waiting, so an answer that came early is not missed.
        ran.push_back(changed.wait_for(lock, std::chrono::seconds(20), [&] { return queued; })
                          ? "answered"
                          : "never answered");
    }));
    dispatcher->runTasks();
    // The thread uses locals of this test and must be finished before they go. The list ran needs
    // no lock, because the thread only queues its task and the window thread runs it.
    other.join();
    EXPECT_EQ(ran, (std::vector<std::string>{"dialog", "answered", "from the other thread"}));
}

TEST_F(Dispatcher, ATaskQueuedAfterTheDispatcherIsGoneDoesNothing)
{
    // Both are taken while the dispatcher lives and used after its end, once from the window
    // thread and once from another.
    const TaskPoster poster = dispatcher->getTaskPoster();
    const BrowserCallbacks::HttpPostService post = dispatcher->getBrowserCallbacks()->getHttpPost();
    dispatcher->postTask(taskOf([&] { ran.push_back("queued before"); }));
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
    // The failing task has left the queue by the time the exception comes out, so the next run
    // goes on with "third" and does not throw again.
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
    // The calls on the other thread have returned, but they only queued tasks; the host sees
    // nothing until the window thread pumps.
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
    // The host gets the same result object and not a copy, so the answer it gives later appears in
    // the object the caller holds.
    EXPECT_EQ(http.xmlPosts()[0].result.get(), result.get());
    EXPECT_TRUE(http.answerXml("<secMsgToCard/>"));
    EXPECT_EQ(result->responseText, "<secMsgToCard/>");
}

TEST_F(Dispatcher, AServiceCalledAfterItsWrapperIsGoneReachesNobody)
{
    const BrowserCallbacks::HttpGetService get = dispatcher->getBrowserCallbacks()->getHttpGet();
    const TaskPoster poster = dispatcher->getTaskPoster();
    // This wrapper shares the dispatcher's task poster but has a get service only; its post and
    // XML services are null.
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
    // The dispatcher's own wrapper still exists, so this call goes through. It shows that the
    // silence before came from the wrapper that is gone and not from the queue or the host.
    get->invoke(BrowserCallbacks::HttpGetParams{"t", "https://bank.example/"});
    pump();
    EXPECT_EQ(http.gets().size(), 1u);
}

TEST_F(Dispatcher, APaintRequestOfTheWorkerPaintsTheWindowFromTheWindowThread)
{
    onAnotherThread([&] { dispatcher->requestPaint(); });
    Platform::DeviceRect update{};
    // Right after the request nothing is marked for repainting yet, as the request only waits in
    // the queue. After the pump the same check shows that the paint has left no area open.
    EXPECT_FALSE(Platform::getUpdateRect(child, update));
    pump();
    EXPECT_EQ(dialog->only("paint").size(), 1u);
    EXPECT_FALSE(Platform::getUpdateRect(child, update));
}

TEST_F(Dispatcher, TimersOnItsQueueArmWhenItsMessageArrives)
{
    // The action given to the factory runs after the timer's own action, which is why "after"
    // follows "fired" in the list.
    const auto factory = makeHeapObject<TimerFactory>(
        dispatcher->getWindow(), dispatcher->getTaskPoster(),
        Timer::Action(new SecurityApi::FunctionCallback<SecurityApi::NullType>(
            [&](SecurityApi::NullType) { ran.push_back("after"); })));
    const HeapObjectPtr<Timer> timer = factory->createTimer();
    onAnotherThread([&] {
        timer->start(200.0, Timer::Action(new SecurityApi::FunctionCallback<SecurityApi::NullType>(
                                [&](SecurityApi::NullType) { ran.push_back("fired"); })));
    });
    pump();
    // Starting from another thread only queues the work. The pump above armed the timer on the
    // window thread, and its 200 milliseconds count from there.
    EXPECT_TRUE(timer->isActive());
    clock.advance(200);
    pump();
    EXPECT_EQ(ran, (std::vector<std::string>{"fired", "after"}));
}

} // namespace
