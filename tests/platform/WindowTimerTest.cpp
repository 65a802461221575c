/*
 * Checks how window timers, posted messages, paint requests and waits reach a window, with a clock
 * that the tests move by hand. The fixture makes a window whose procedure records its messages;
 * the timer procedures record their calls in lists that SetUp empties. A test sets a timer or
 * invalidates an area, advances the clock, and calls pump, which takes and dispatches messages on
 * the calling thread. Nothing is recorded until a message has been dispatched, so an expectation
 * on the lists has to follow a pump. The tests with a second thread order their steps with
 * promises, since the lists have no lock.
 */
#include "platform/WindowClock.h"
#include "platform/WindowSystem.h"
#include "support/ManualWindowClock.h"

#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace Platform;

namespace {

// One call of recordingTimer with the arguments it was given, so that a test can check which timer
// fired, for which window and at what time.
struct Firing {
    WindowHandle window = nullptr;
    uintptr_t timerId = 0;
    uint32_t tickCount = 0;
};

// What the timer procedures saw, per test.
std::vector<Firing> firings;
// Filled by otherTimer alone; an entry here rather than in firings shows which of the two
// procedures a timer was using.
std::vector<uintptr_t> otherFirings;

void recordingTimer(WindowHandle window, uint32_t message, uintptr_t timerId, uint32_t tickCount)
{
    EXPECT_EQ(message, MessageTimer);
    firings.push_back(Firing{window, timerId, tickCount});
}

void otherTimer(WindowHandle, uint32_t, uintptr_t timerId, uint32_t)
{
    otherFirings.push_back(timerId);
}

// Messages handled by recordingProcedure for any window of the test class, in order of arrival.
// Messages that go to a timer procedure do not show up here.
std::vector<uint32_t> windowMessages;

intptr_t recordingProcedure(WindowHandle window, uint32_t message, uintptr_t wParam,
                            intptr_t lParam)
{
    windowMessages.push_back(message);
    return defaultWindowProcedure(window, message, wParam, lParam);
}

WindowHandle createTestWindow()
{
    return createWindow(u"zs-timer-window", u"timer", WindowStylePopup, 10, 20, 100, 50, nullptr);
}

class WindowTimers : public ::testing::Test {
protected:
    void SetUp() override
    {
        firings.clear();
        otherFirings.clear();
        windowMessages.clear();
        // The result is not checked because the class is registered again before each test, and a
        // second registration of a name fails and leaves the first in force.
        registerWindowClass(WindowClass{u"zs-timer-window", recordingProcedure, true});
        window = createTestWindow();
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        // The window goes first and the queue is emptied after it, so that what is still queued on
        // this thread does not reach the next test.
        destroyWindow(window);
        pump();
    }

    // Handles every message the queue gives now, as a message loop does.
    static void pump()
    {
        WindowMessage message;
        while (peekMessage(message, true)) {
            dispatchMessage(message);
        }
    }

    ZsTest::ManualWindowClock clock;
    WindowHandle window = nullptr;
};

// The two vectors run in parallel: firedAfter is indexed with the position in advances, so it
// needs at least as many entries.
struct DueCase {
    const char* name;
    uint32_t period;
    std::vector<uint64_t> advances;
    std::vector<size_t> firedAfter; // firings in all after each advance
};

TEST_F(WindowTimers, ATimerFiresWhenTheClockReachesItsPeriod)
{
    // With period 200 the clock stands at 199, 200, 399 and 400 after the steps, giving 0, 1, 1
    // and 2 firings. Period 5 fires at 10, not at 5 or 9. With period 40, a jump of 200 gives one
    // message and the next is due at 240. With period 100, a message taken at 150 moves the next
    // due time to 250, so nothing comes at 200.
    const std::vector<DueCase> cases = {
        {"first and second period", 200, {199, 1, 199, 1}, {0, 1, 1, 2}},
        {"short periods are raised to the minimum", 5, {5, 4, 1}, {0, 0, 1}},
        {"missed periods give one message", 40, {200, 39, 1}, {1, 1, 2}},
        {"a period runs from the taking of the message", 100, {150, 50, 50}, {1, 1, 2}},
    };
    for (const DueCase& c : cases) {
        SCOPED_TRACE(c.name);
        firings.clear();
        ASSERT_EQ(setTimer(window, 7, c.period, recordingTimer), 7u);
        for (size_t i = 0; i < c.advances.size(); ++i) {
            clock.advance(c.advances[i]);
            pump();
            EXPECT_EQ(firings.size(), c.firedAfter[i]) << "after advance " << i;
        }
        // True here means the timer still existed after firing, so it repeats until killed.
        // Killing it also lets the next case start its own period under the same id.
        EXPECT_TRUE(killTimer(window, 7));
    }
    // The list holds the last case only, and that case fires on its final advance. That is why the
    // recorded tick count can be compared with the present clock, cut to 32 bits.
    ASSERT_FALSE(firings.empty());
    EXPECT_EQ(firings.back().window, window);
    EXPECT_EQ(firings.back().timerId, 7u);
    EXPECT_EQ(firings.back().tickCount, static_cast<uint32_t>(clock.now()));
}

// The moments in a timer message's life at which the kill is tried, from a timer still running to
// a message already out of the queue.
enum class KillPoint { BeforeDue, WhenDue, OnAnotherThreadWhenDue, AfterPeek, AfterRemoval };

TEST_F(WindowTimers, AKilledTimerNeverFires)
{
    const std::vector<std::pair<const char*, KillPoint>> cases = {
        {"killed before it is due", KillPoint::BeforeDue},
        {"killed when due, before the queue is read", KillPoint::WhenDue},
        {"killed by another thread when due", KillPoint::OnAnotherThreadWhenDue},
        {"killed after its message was looked at", KillPoint::AfterPeek},
        {"killed after its message was taken", KillPoint::AfterRemoval},
    };
    for (const auto& [name, point] : cases) {
        SCOPED_TRACE(name);
        firings.clear();
        setTimer(window, 3, 100, recordingTimer);
        // The period of 100 is covered in two halves, which leaves a point at 50 where the timer
        // is set but not yet due.
        clock.advance(50);
        if (point == KillPoint::BeforeDue) {
            killTimer(window, 3);
        }
        clock.advance(50);
        WindowMessage message;
        if (point == KillPoint::WhenDue) {
            killTimer(window, 3);
        } else if (point == KillPoint::OnAnotherThreadWhenDue) {
            std::thread([this] { killTimer(window, 3); }).join();
        } else if (point == KillPoint::AfterPeek) {
            // Peeking with false leaves the message in the queue. The kill has to take it back, or
            // the pump below would dispatch it.
            ASSERT_TRUE(peekMessage(message, false));
            killTimer(window, 3);
        } else if (point == KillPoint::AfterRemoval) {
            // Here the message is already held by the caller, so clearing the queue is not enough:
            // dispatching it must itself find that the timer is gone.
            ASSERT_TRUE(peekMessage(message, true));
            ASSERT_EQ(message.message, MessageTimer);
            killTimer(window, 3);
            dispatchMessage(message);
        }
        pump();
        // Ten more periods pass, so a timer that had merely lost its current message would show up
        // in the second pump.
        clock.advance(1000);
        pump();
        EXPECT_TRUE(firings.empty());
        EXPECT_FALSE(killTimer(window, 3));
    }
}

TEST_F(WindowTimers, SettingATimerAgainRestartsItWithTheNewPeriodAndProcedure)
{
    setTimer(window, 1, 200, recordingTimer);
    clock.advance(150);
    // The first setting would fall due at 200, the second at 150 + 100 = 250. The pump at 249 lies
    // past the old due time and must find nothing; one more unit brings the call, to the new
    // procedure.
    setTimer(window, 1, 100, otherTimer);
    clock.advance(99);
    pump();
    EXPECT_TRUE(otherFirings.empty());
    clock.advance(1);
    pump();
    EXPECT_EQ(otherFirings, std::vector<uintptr_t>{1});
    EXPECT_TRUE(firings.empty());
}

TEST_F(WindowTimers, TimersOfTheSameWindowAreKeptApartByTheirIds)
{
    // Ids as wide as a pointer, as a timer object's address would be.
    const uintptr_t wide = static_cast<uintptr_t>(0x7F00'1234'5678ull);
    // Set first but due at 30, while the second timer is due at 20. Both are overdue when the
    // queue is read, so the order of firing must come from the due times and not from the order of
    // setting.
    setTimer(window, wide, 30, recordingTimer);
    setTimer(window, wide + 8, 20, recordingTimer);
    clock.advance(30);
    pump();
    ASSERT_EQ(firings.size(), 2u);
    // The earlier due comes first.
    EXPECT_EQ(firings[0].timerId, wide + 8);
    EXPECT_EQ(firings[1].timerId, wide);
}

TEST_F(WindowTimers, AThreadTimerGetsANewIdAndNoWindow)
{
    // Without a window the id passed in does not name the timer: two calls with 5 return two
    // different ids. The returned value is what killTimer needs.
    const uintptr_t first = setTimer(nullptr, 5, 10, recordingTimer);
    const uintptr_t second = setTimer(nullptr, 5, 10, recordingTimer);
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, 0u);
    EXPECT_NE(first, second);
    EXPECT_TRUE(killTimer(nullptr, second));
    clock.advance(10);
    pump();
    ASSERT_EQ(firings.size(), 1u);
    EXPECT_EQ(firings[0].window, nullptr);
    EXPECT_EQ(firings[0].timerId, first);
    // TearDown destroys just the fixture's window, and this timer belongs to none, so it has to be
    // killed by hand.
    killTimer(nullptr, first);
}

TEST_F(WindowTimers, ATimerWithoutProcedureReachesTheWindowProcedure)
{
    setTimer(window, 9, 10, nullptr);
    clock.advance(10);
    pump();
    // The list is emptied before SetUp makes the window, so the exact comparison also requires
    // that creating it brought the procedure no message.
    EXPECT_EQ(windowMessages, std::vector<uint32_t>{MessageTimer});
}

TEST_F(WindowTimers, TheTimersOfADestroyedWindowAreGone)
{
    const WindowHandle other = createTestWindow();
    setTimer(other, 1, 10, recordingTimer);
    destroyWindow(other);
    clock.advance(10);
    pump();
    EXPECT_TRUE(firings.empty());
    // A handle that was valid once is refused after destruction: the id returned is 0, and the
    // reason is in the last error.
    EXPECT_EQ(setTimer(other, 1, 10, recordingTimer), 0u);
    EXPECT_EQ(getLastWindowError(), WindowErrorInvalidHandle);
}

TEST_F(WindowTimers, ATimerFiresOnTheThreadOfItsWindow)
{
    std::promise<WindowHandle> created;
    std::promise<void> timerSet;
    std::promise<size_t> firedThere;
    // The owner thread makes the window and then blocks until the main thread has set the timer,
    // let it fall due and pumped its own queue in vain. The promises also keep the two threads
    // from using firings at the same time.
    std::thread owner([&] {
        const WindowHandle theirs = createTestWindow();
        created.set_value(theirs);
        timerSet.get_future().wait();
        pump();
        firedThere.set_value(firings.size());
        destroyWindow(theirs);
    });
    const WindowHandle theirs = created.get_future().get();
    setTimer(theirs, 2, 10, recordingTimer);
    clock.advance(10);
    pump();
    EXPECT_TRUE(firings.empty());
    timerSet.set_value();
    EXPECT_EQ(firedThere.get_future().get(), 1u);
    owner.join();
}

TEST_F(WindowTimers, PostedMessagesComeBeforePaintAndPaintBeforeTimers)
{
    // The three are requested in the reverse of the expected order, so the result shows the
    // ranking of the kinds and not the order of the calls.
    setTimer(window, 1, 10, nullptr);
    clock.advance(10);
    invalidateRect(window, nullptr, false);
    postMessage(window, MessageUser + 1, 0, 0);
    pump();
    EXPECT_EQ(windowMessages, (std::vector<uint32_t>{MessageUser + 1, MessagePaint, MessageTimer}));
}

struct InvalidateCase {
    const char* name;
    std::vector<std::optional<DeviceRect>> rects; // nullopt: the whole window
    std::optional<DeviceRect> update;
};

TEST_F(WindowTimers, InvalidatedRectanglesMakeTheUpdateRegionUntilThePaintIsHandled)
{
    // Joining takes the smallest rectangle around both parts: left 5, top 2, right 50, bottom 30.
    // Cutting uses the client area of 100 by 50, so {-10, 40, 300, 300} becomes {0, 40, 100, 50}.
    // A rectangle of no width, or one starting at x 200, leaves no update region.
    const std::vector<InvalidateCase> cases = {
        {"the whole window", {std::nullopt}, DeviceRect{0, 0, 100, 50}},
        {"a part", {DeviceRect{5, 6, 20, 30}}, DeviceRect{5, 6, 20, 30}},
        {"two parts join",
         {DeviceRect{5, 6, 20, 30}, DeviceRect{40, 2, 50, 10}},
         DeviceRect{5, 2, 50, 30}},
        {"what lies outside is cut off",
         {DeviceRect{-10, 40, 300, 300}},
         DeviceRect{0, 40, 100, 50}},
        {"an empty rectangle adds nothing", {DeviceRect{30, 30, 30, 40}}, std::nullopt},
        {"a rectangle outside adds nothing", {DeviceRect{200, 0, 300, 50}}, std::nullopt},
    };
    for (const InvalidateCase& c : cases) {
        SCOPED_TRACE(c.name);
        windowMessages.clear();
        for (const std::optional<DeviceRect>& rect : c.rects) {
            // The call succeeds even when the rectangle adds nothing; whether there is something
            // to paint is told by getUpdateRect.
            ASSERT_TRUE(invalidateRect(window, rect ? &*rect : nullptr, true));
        }
        DeviceRect update;
        ASSERT_EQ(getUpdateRect(window, update), c.update.has_value());
        if (c.update) {
            EXPECT_EQ(update, *c.update);
        }
        // The default procedure validates, so one paint message is made.
        pump();
        EXPECT_EQ(windowMessages.size(), c.update ? 1u : 0u);
        EXPECT_FALSE(getUpdateRect(window, update));
    }
}

TEST_F(WindowTimers, APaintMessageIsMadeUntilTheWindowIsValidated)
{
    invalidateRect(window, nullptr, false);
    WindowMessage message;
    // Taking a paint message from the queue does not use up the request. While the update region
    // stands, the next peek makes another one, so a loop that neither handles nor validates would
    // go on for ever.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(peekMessage(message, true));
        EXPECT_EQ(message.message, MessagePaint);
        EXPECT_EQ(message.window, window);
    }
    validateRect(window);
    EXPECT_FALSE(peekMessage(message, true));
}

TEST_F(WindowTimers, TheDoubleClickTimeIsHalfASecond)
{
    EXPECT_EQ(getDoubleClickTime(), 500u);
}

// What the main thread does once the other thread waits. Only Post is told apart below; the other
// two share a branch and differ in how far the clock moves.
enum class WhileWaiting { AdvancePastTimeout, Post, TimerFallsDue };

struct WaitCase {
    const char* name;
    uint32_t timeout;
    uint32_t timerPeriod; // 0: no timer
    WhileWaiting action;
    bool result;
};

TEST_F(WindowTimers, AWaitEndsWithAMessageOrAtItsTimeOut)
{
    const std::vector<WaitCase> cases = {
        {"no message by the time-out", 100, 0, WhileWaiting::AdvancePastTimeout, false},
        {"a message posted by another thread", 100, 0, WhileWaiting::Post, true},
        {"a message posted without time-out", WaitInfinite, 0, WhileWaiting::Post, true},
        {"a timer falling due", WaitInfinite, 50, WhileWaiting::TimerFallsDue, true},
        {"a timer due after the time-out", 100, 150, WhileWaiting::AdvancePastTimeout, false},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A clock for each case, because the numbers given to awaitWaits count from the start of a
        // clock.
        ZsTest::ManualWindowClock caseClock;
        std::promise<WindowHandle> created;
        std::promise<void> finished;
        auto result = std::async(std::launch::async, [&] {
            const WindowHandle theirs = createTestWindow();
            if (c.timerPeriod != 0) {
                setTimer(theirs, 1, c.timerPeriod, recordingTimer);
            }
            created.set_value(theirs);
            const bool got = waitMessage(c.timeout);
            // The window is kept until the main thread has finished with its handle, even if the
            // wait ended earlier.
            finished.get_future().wait();
            destroyWindow(theirs);
            pump();
            return got;
        });
        const WindowHandle theirs = created.get_future().get();
        caseClock.awaitWaits(1);
        // The distance to the expected end of the wait: 50 for the timer without time-out, 100 for
        // the timer of 150 that the time-out of 100 comes before.
        const uint64_t step =
            c.timerPeriod != 0 && c.timeout == WaitInfinite ? c.timerPeriod : c.timeout;
        if (c.action == WhileWaiting::Post) {
            postMessage(theirs, MessageUser, 0, 0);
        } else {
            // Short of the end the wait goes on: it waits once more.
            caseClock.advance(step - 1);
            caseClock.awaitWaits(2);
            caseClock.advance(1);
        }
        finished.set_value();
        // Getting the result waits for the task to finish, so the clock and promises it holds by
        // reference outlive it.
        EXPECT_EQ(result.get(), c.result);
    }
}

} // namespace
