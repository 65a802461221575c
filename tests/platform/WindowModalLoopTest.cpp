/*
 * Runs runModalLoop on messages posted beforehand and checks its result, its callbacks and what it
 * leaves in the queue. The window procedure reacts to private messages by posting a quit, marking
 * the wait as finished or destroying the window. It shares the global seen with the loop's finish
 * condition, so the fixture resets that before each test.
 */
#include "platform/WindowModalLoop.h"

#include <gtest/gtest.h>

using namespace Platform;

namespace {

constexpr uint32_t kPostQuitAndFinish = MessageUser + 1;
constexpr uint32_t kFinish = MessageUser + 2;
constexpr uint32_t kCloseWindow = MessageUser + 3;

// What the procedure saw, per test.
struct Seen {
    bool finished = false;
    bool quitQueuedMeanwhile = false;
} seen;

intptr_t loopProcedure(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (message == kPostQuitAndFinish) {
        postQuitMessage(7);
        postMessage(window, kFinish, 0, 0);
    } else if (message == kFinish) {
        WindowMessage next;
        // Looks without removing. The quit was posted before this message, so finding it here
        // would mean that the loop had put it back too early.
        seen.quitQueuedMeanwhile = peekMessage(next, false) && next.message == MessageQuit;
        seen.finished = true;
    } else if (message == kCloseWindow) {
        destroyWindow(window);
    }
    return defaultWindowProcedure(window, message, wParam, lParam);
}

class WindowModalLoop : public ::testing::Test {
protected:
    WindowModalLoop()
    {
        seen = Seen{};
        registerWindowClass(WindowClass{u"zs-test-modal-loop", loopProcedure, true});
        window =
            createWindow(u"zs-test-modal-loop", u"owner", WindowStylePopup, 0, 0, 10, 10, nullptr);
    }
    ~WindowModalLoop() override
    {
        destroyWindow(window);
        WindowMessage message;
        // A quit belongs to no window and so does not go away with one; the queue is emptied for
        // the next test.
        while (peekMessage(message, true)) {
        }
    }

    WindowHandle window = nullptr;
};

} // namespace

TEST_F(WindowModalLoop, AQuitWaitsOutsideTheQueueUntilTheLoopIsDone)
{
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(postMessage(window, kPostQuitAndFinish, 0, 0));
    int handled = 0;
    EXPECT_TRUE(runModalLoop(
        window, [] { return seen.finished; }, [&handled] { ++handled; }));
    EXPECT_EQ(handled, 2) << "each message but the quit is followed by afterEach";
    EXPECT_FALSE(seen.quitQueuedMeanwhile) << "the loop would take the quit again and again";
    WindowMessage message;
    ASSERT_TRUE(peekMessage(message, true));
    EXPECT_EQ(message.message, MessageQuit);
    EXPECT_EQ(message.wParam, 7u);
    EXPECT_FALSE(peekMessage(message, true));
}

TEST_F(WindowModalLoop, TheLoopEndsWhenItsWindowGoes)
{
    ASSERT_TRUE(postMessage(window, kCloseWindow, 0, 0));
    // The condition never holds, so the loss of the window is the sole way out, and false reports
    // it.
    EXPECT_FALSE(runModalLoop(
        window, [] { return false; }, nullptr));
    EXPECT_FALSE(isWindow(window));
}

TEST_F(WindowModalLoop, AFinishedWaitRunsNoMessage)
{
    ASSERT_TRUE(postMessage(window, kCloseWindow, 0, 0));
    EXPECT_TRUE(runModalLoop(
        window, [] { return true; }, nullptr));
    // The close message is still queued: the condition is checked before a message is taken.
    EXPECT_TRUE(isWindow(window));
}
