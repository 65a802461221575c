/*
 * Checks the life of windows and their message queues: classes, handles, sent and posted messages,
 * stacking order, replaced procedures and what belongs to which thread. The registered procedure
 * records each message it gets in seenMessages and passes it to the default one, so tests can see
 * both the order of messages and their default effect. Posted messages are recorded only once
 * dispatched, sent ones at once. Tests destroy the windows they create, because windows left
 * behind would show up in later listings for the same thread.
 */
#include "platform/WindowSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace Platform;

namespace {

// What the test procedure saw, per test.
std::vector<uint32_t> seenMessages;

intptr_t recordingProcedure(WindowHandle window, uint32_t message, uintptr_t wParam,
                            intptr_t lParam)
{
    seenMessages.push_back(message);
    return defaultWindowProcedure(window, message, wParam, lParam);
}

// Skips the default procedure and records nothing, so the answer 42 and the gap in seenMessages
// both show that it ran.
intptr_t otherProcedure(WindowHandle, uint32_t, uintptr_t, intptr_t)
{
    return 42;
}

class WindowSystem : public ::testing::Test {
protected:
    void SetUp() override
    {
        seenMessages.clear();
        // Refused from the second test in a process on, which is harmless because the first
        // registration names the same procedure.
        registerWindowClass(WindowClass{u"zs-test-window", recordingProcedure, true});
    }
    void TearDown() override
    {
        // No test leaves messages behind for the next one.
        WindowMessage message;
        while (peekMessage(message, true)) {
        }
    }

    static WindowHandle create(std::u16string_view title = u"test")
    {
        return createWindow(u"zs-test-window", title, WindowStylePopup, WindowUseDefault,
                            WindowUseDefault, WindowUseDefault, WindowUseDefault, nullptr);
    }
};

TEST_F(WindowSystem, ClassesAreRegisteredOnceAndWindowsNeedAKnownClass)
{
    // The name is taken although the procedure differs. The refusal must leave the first one in
    // place, or later tests would record nothing.
    EXPECT_FALSE(registerWindowClass(WindowClass{u"zs-test-window", otherProcedure, true}));
    EXPECT_EQ(getLastWindowError(), WindowErrorClassExists);

    EXPECT_EQ(createWindow(u"zs-no-such-class", u"x", 0, 0, 0, 0, 0, nullptr), nullptr);
    EXPECT_EQ(getLastWindowError(), WindowErrorClassNotFound);
}

TEST_F(WindowSystem, AWindowStartsHiddenAndKeepsItsProperties)
{
    const WindowHandle window = create(u"Zantrel-Sign");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(isWindow(window));
    EXPECT_FALSE(isWindowVisible(window));
    EXPECT_TRUE(isWindowUnicode(window));
    EXPECT_EQ(getWindowText(window), u"Zantrel-Sign");
    EXPECT_EQ(getWindowStyle(window), WindowStylePopup);

    // The result tells whether the window was visible before the call, not whether the call
    // worked: false on the first show, true on the hide.
    EXPECT_FALSE(showWindow(window, ShowNormal));
    EXPECT_TRUE(isWindowVisible(window));
    EXPECT_TRUE(showWindow(window, ShowHide));
    EXPECT_FALSE(isWindowVisible(window));
    destroyWindow(window);
}

TEST_F(WindowSystem, DestroyingSendsTheDestroyMessageAndInvalidatesTheHandle)
{
    const WindowHandle window = create();
    EXPECT_TRUE(destroyWindow(window));
    // The list holds just the destroy message, so creating a hidden window sent nothing to the
    // procedure.
    EXPECT_EQ(seenMessages, std::vector<uint32_t>{MessageDestroy});
    EXPECT_FALSE(isWindow(window));

    // Every call checks the handle.
    EXPECT_FALSE(destroyWindow(window));
    EXPECT_EQ(getLastWindowError(), WindowErrorInvalidHandle);
    EXPECT_FALSE(showWindow(window, ShowNormal));
    EXPECT_FALSE(postMessage(window, MessageClose, 0, 0));
    // A dead handle gives 0 here, which a procedure could return as well; the other calls report
    // the failure as false.
    EXPECT_EQ(sendMessage(window, MessageClose, 0, 0), 0);

    // A new window never gets the old handle.
    const WindowHandle next = create();
    // Old handles can be kept by callers, so reusing one would make their calls act on a
    // stranger's window.
    EXPECT_NE(next, window);
    destroyWindow(next);
}

TEST_F(WindowSystem, TheCloseMessageDestroysTheWindowThroughTheDefaultProcedure)
{
    const WindowHandle window = create();
    sendMessage(window, MessageClose, 0, 0);
    // Close is recorded first because the procedure notes a message before passing it on; the
    // default handling then destroys the window, which sends the second one.
    EXPECT_EQ(seenMessages, (std::vector<uint32_t>{MessageClose, MessageDestroy}));
    EXPECT_FALSE(isWindow(window));
}

TEST_F(WindowSystem, PostedMessagesWaitInTheQueueOfTheWindowsThread)
{
    const WindowHandle window = create();
    ASSERT_TRUE(postMessage(window, MessageClose, 1, 2));
    postQuitMessage(7);

    // Another thread's queue is empty.
    bool otherThreadSawOne = true;
    std::thread([&] {
        WindowMessage message;
        otherThreadSawOne = peekMessage(message, true);
    }).join();
    EXPECT_FALSE(otherThreadSawOne);

    WindowMessage message;
    ASSERT_TRUE(peekMessage(message, false));
    // The first peek leaves the message in the queue, so this one finds it again and takes it out.
    ASSERT_TRUE(peekMessage(message, true));
    EXPECT_EQ(message.window, window);
    EXPECT_EQ(message.message, MessageClose);
    EXPECT_EQ(message.wParam, 1u);
    EXPECT_EQ(message.lParam, 2);
    EXPECT_TRUE(isWindow(window)); // nothing happens before it is dispatched
    dispatchMessage(message);
    EXPECT_FALSE(isWindow(window));

    ASSERT_TRUE(peekMessage(message, true));
    // The quit belongs to the thread and not to a window. Its wParam is the exit code given to
    // postQuitMessage.
    EXPECT_EQ(message.window, nullptr);
    EXPECT_EQ(message.message, MessageQuit);
    EXPECT_EQ(message.wParam, 7u);
    EXPECT_FALSE(peekMessage(message, true));
}

TEST_F(WindowSystem, MessagesOfADestroyedWindowAreDropped)
{
    const WindowHandle window = create();
    postMessage(window, MessageClose, 0, 0);
    destroyWindow(window);
    WindowMessage message;
    // Without the drop, a later dispatch would go to a window that no longer exists.
    EXPECT_FALSE(peekMessage(message, true));
}

TEST_F(WindowSystem, SwitchingMakesTheWindowForegroundAndTopmost)
{
    const WindowHandle first = create();
    const WindowHandle second = create();
    // Both windows are hidden, yet they have a place in the stacking order, and the newest is on
    // top.
    EXPECT_EQ(getTopWindow(), second);

    switchToThisWindow(first, true);
    EXPECT_EQ(getForegroundWindow(), first);
    EXPECT_EQ(getTopWindow(), first);

    bringWindowToTop(second);
    EXPECT_EQ(getTopWindow(), second);
    // Raising a window changes the stacking order alone; only the switch above also moved the
    // foreground.
    EXPECT_EQ(getForegroundWindow(), first);

    destroyWindow(first);
    // The foreground is not handed on to the window that is left.
    EXPECT_EQ(getForegroundWindow(), nullptr);
    destroyWindow(second);
}

TEST_F(WindowSystem, ASubclassedProcedureCanBeReplacedAndPutBack)
{
    const WindowHandle window = create();
    const WindowProcedure previous = setWindowProcedure(window, otherProcedure);
    EXPECT_EQ(previous, &recordingProcedure);
    EXPECT_EQ(sendMessage(window, 0x0400, 0, 0), 42);
    // Each call returns the procedure it replaced, which is what a caller needs to put the old one
    // back.
    EXPECT_EQ(setWindowProcedure(window, previous), &otherProcedure);
    destroyWindow(window);
    // The message 0x0400 is absent because the replacement handled it; the destroy message arrives
    // again through the restored procedure.
    EXPECT_EQ(seenMessages, std::vector<uint32_t>{MessageDestroy});
}

TEST_F(WindowSystem, OnlyLivingWindowsGiveADrawingSurface)
{
    const WindowHandle window = create();
    DeviceContext* dc = getWindowDeviceContext(window);
    EXPECT_NE(dc, nullptr);
    EXPECT_TRUE(releaseWindowDeviceContext(window, dc));
    // The first release gave the context back, so the second has nothing to release and fails.
    EXPECT_FALSE(releaseWindowDeviceContext(window, dc));
    destroyWindow(window);
    EXPECT_EQ(getWindowDeviceContext(window), nullptr);
    EXPECT_EQ(getLastWindowError(), WindowErrorInvalidHandle);
}

} // namespace

TEST_F(WindowSystem, ThreadWindowsAreListedPerThreadOldestFirst)
{
    const WindowHandle first = createWindow(u"zs-test-window", u"a", 0, 0, 0, 1, 1, nullptr);
    const WindowHandle second = createWindow(u"zs-test-window", u"b", 0, 0, 0, 1, 1, nullptr);
    WindowHandle foreign = nullptr;
    uint32_t foreignThread = 0;
    // This thread ends while its window lives on, so the checks below also cover a window whose
    // thread is gone. The join comes before either variable is read.
    std::thread([&] {
        foreign = createWindow(u"zs-test-window", u"c", 0, 0, 0, 1, 1, nullptr);
        foreignThread = currentThreadId();
    }).join();
    EXPECT_EQ(getWindowThreadId(first), currentThreadId());
    EXPECT_EQ(getWindowThreadId(foreign), foreignThread);

    std::vector<WindowHandle> seen;
    EXPECT_TRUE(enumThreadWindows(currentThreadId(), [&](WindowHandle w) {
        seen.push_back(w);
        return true;
    }));
    // Holds only if earlier tests on this thread destroyed their windows. The window of the other
    // thread must not appear.
    EXPECT_EQ(seen, (std::vector<WindowHandle>{first, second}));
    seen.clear();
    enumThreadWindows(currentThreadId(), [&](WindowHandle w) {
        seen.push_back(w);
        return false; // ends the enumeration
    });
    EXPECT_EQ(seen, std::vector<WindowHandle>{first});

    for (WindowHandle w : {first, second, foreign}) {
        destroyWindow(w);
    }
    // That thread has no window left, which is reported as a failure and not as an empty success.
    EXPECT_FALSE(enumThreadWindows(foreignThread, [](WindowHandle) { return true; }));
    // 0 stands for no thread, since the handle is dead.
    EXPECT_EQ(getWindowThreadId(first), 0u);
}

TEST_F(WindowSystem, WindowInfoCarriesTheVisibleStyle)
{
    const WindowHandle w =
        createWindow(u"zs-test-window", u"a", WindowStylePopup, 0, 0, 1, 1, nullptr);
    WindowInfo info;
    ASSERT_TRUE(getWindowInfo(w, info));
    EXPECT_EQ(info.style, WindowStylePopup);
    showWindow(w, ShowNormal);
    ASSERT_TRUE(getWindowInfo(w, info));
    // The visible bit is not fixed at creation; it follows showWindow.
    EXPECT_EQ(info.style, WindowStylePopup | WindowStyleVisible);
    destroyWindow(w);
    EXPECT_FALSE(getWindowInfo(w, info));
    EXPECT_EQ(getLastWindowError(), WindowErrorInvalidHandle);
}

TEST_F(WindowSystem, ThreadInputIsAttachedAndDetachedOnce)
{
    const uint32_t self = currentThreadId();
    // Just a different number: the test starts no thread with this id.
    const uint32_t other = self + 1;
    EXPECT_FALSE(attachThreadInput(self, self, true));
    EXPECT_EQ(getLastWindowError(), WindowErrorInvalidParameter);
    EXPECT_FALSE(attachThreadInput(self, 0, true));
    EXPECT_TRUE(attachThreadInput(self, other, true));
    EXPECT_TRUE(isThreadInputAttached(self, other));
    // An attachment has a direction; attaching self to other does not attach other to self.
    EXPECT_FALSE(isThreadInputAttached(other, self));
    EXPECT_TRUE(attachThreadInput(self, other, false));
    EXPECT_FALSE(isThreadInputAttached(self, other));
    // The pair was already detached, so a second detach is refused.
    EXPECT_FALSE(attachThreadInput(self, other, false));
}
