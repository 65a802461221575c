/*
 * Feeds mouse, key and text input into a browser window with a child window over it, and checks
 * the messages, focus, capture, key state and clip box that result. Messages show up in two
 * places: those sent straight to the window procedure land in the shared vector sent, while posted
 * ones wait in the thread's queue until drain() takes them. drain() does not dispatch, so queued
 * input never reaches the procedure and the two records stay apart. The fixture empties both
 * before each test body and gives back capture, focus and pressed keys afterwards, because that
 * state is not tied to one test.
 */
#include "platform/Gdi.h"
#include "platform/WindowSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace Platform;

namespace {

struct Seen {
    WindowHandle window;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;

    // The defaulted comparison lets a test compare whole vectors, which checks number, order and
    // contents of the messages in one expectation.
    friend bool operator==(const Seen&, const Seen&) = default;
};

// Written by inputProcedure, which is a plain function and has no fixture to write to. A test that
// checks it has to clear it after any step whose messages it does not want to see.
std::vector<Seen> sent;

intptr_t inputProcedure(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    sent.push_back(Seen{window, message, wParam, lParam});
    return defaultWindowProcedure(window, message, wParam, lParam);
}

// Packs a point the way mouse messages carry it, with x in the low 16 bits and y in the high 16.
// The casts to unsigned and the masks keep a negative x from spilling into y: at(10, 20) is
// 0x0014000A and at(-10, -20) is 0xFFECFFF6.
intptr_t at(int32_t x, int32_t y)
{
    return static_cast<intptr_t>((static_cast<uint32_t>(x) & 0xFFFF) |
                                 ((static_cast<uint32_t>(y) & 0xFFFF) << 16));
}

// A "browser" window at (100, 100) of 400 x 300 with a child covering it,
// as the plug-in's window lies in the browser's.
class WindowInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        sent.clear();
        // The class outlives the test, so when several tests share a process the later
        // registrations are refused and the first one stays in force. The result is therefore
        // ignored.
        registerWindowClass(WindowClass{u"zs-input", inputProcedure, true, nullptr});
        browser = make(WindowStylePopup | WindowStyleVisible, 100, 100, 400, 300, nullptr);
        // Child coordinates are relative to the parent, so (0, 0) here is (100, 100) on the
        // screen. The expected client points in the tests come from subtracting that offset.
        plugin = make(WindowStyleChild | WindowStyleVisible, 0, 0, 400, 300, browser);
        bringWindowToTop(browser);
        // Creating and raising the windows may itself cause messages; both records are emptied so
        // that a test sees just what it caused.
        drain();
        sent.clear();
    }
    void TearDown() override
    {
        // Runs before the windows are destroyed, while the holder of the capture or the focus can
        // still be told.
        releaseCapture();
        setFocus(nullptr);
        for (uint32_t key : {KeyShift, KeyControl, KeyAlt, KeyLeftButton}) {
            // A negative state means that the key is down, so a release is fed in just for keys
            // that a test left pressed.
            if (getAsyncKeyState(key) < 0) {
                inputKey(key, false);
            }
        }
        // Some handles may be dead by now: the plug-in's window goes with the browser, and tests
        // destroy windows themselves. Destroying such a handle again merely fails.
        for (WindowHandle window : made_) {
            destroyWindow(window);
        }
        drain();
    }

    // Notes the handle in made_ so that TearDown destroys the window even when an assertion ends
    // the test early.
    WindowHandle make(uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                      WindowHandle parent)
    {
        const WindowHandle window =
            createWindowEx(u"zs-input", u"", style, x, y, width, height, parent, nullptr, nullptr);
        made_.push_back(window);
        return window;
    }

    // The queued messages, taken without dispatching (paint is left out).
    static std::vector<Seen> drain()
    {
        std::vector<Seen> queued;
        WindowMessage message;
        while (peekMessage(message, true)) {
            if (message.message == MessagePaint) {
                // In the Win32 model a paint message comes back as long as the window has an
                // invalid area, so it has to be validated here or the loop might not end.
                validateRect(message.window);
                continue;
            }
            queued.push_back(Seen{message.window, message.message, message.wParam, message.lParam});
        }
        return queued;
    }

    // Returns the region type along with the box because the box alone cannot tell a fully visible
    // window from one with a corner covered. The box is in the window's own coordinates, and the
    // context is given back before returning.
    static std::pair<int32_t, DeviceRect> clipOf(WindowHandle window)
    {
        DeviceContext* dc = getWindowDeviceContext(window);
        DeviceRect box;
        const int32_t type = getClipBox(dc, box);
        releaseWindowDeviceContext(window, dc);
        return {type, box};
    }

    WindowHandle browser = nullptr;
    WindowHandle plugin = nullptr;

private:
    std::vector<WindowHandle> made_;
};

TEST_F(WindowInput, TheClipBoxOfAWindowContextIsItsVisibleRegion)
{
    struct Case {
        const char* name;
        bool popup;
        // Read only when popup is set; the cases without a pop-up leave it empty.
        DeviceRect popupRect; // screen
        DeviceRect browserRect;
        int32_t expectedType;
        DeviceRect expectedBox;
    };
    const DeviceRect normal{100, 100, 500, 400};
    // The browser spans (100, 100) to (500, 400). A pop-up from (450, 350) hides the part from
    // (350, 250) on, which leaves an L shape: a complex region whose box is still the full 400 x
    // 300. A pop-up from x = 450 over the full height leaves one rectangle 350 wide, hence a
    // simple region. With the left edge at -10, the first visible column is 10. The last case is
    // 1282 x 1026 in size and loses one pixel on each side, which leaves 1280 x 1024.
    const std::vector<Case> cases = {
        {"whole", false, {}, normal, RegionSimple, {0, 0, 400, 300}},
        {"pop-up over a corner",
         true,
         {450, 350, 600, 500},
         normal,
         RegionComplex,
         {0, 0, 400, 300}},
        {"pop-up over the right side",
         true,
         {450, 0, 600, 800},
         normal,
         RegionSimple,
         {0, 0, 350, 300}},
        {"pop-up elsewhere", true, {0, 0, 50, 50}, normal, RegionSimple, {0, 0, 400, 300}},
        {"partly off the screen", false, {}, {-10, 100, 390, 400}, RegionSimple, {10, 0, 400, 300}},
        {"one pixel of each side off the screen",
         false,
         {},
         {-1, -1, 1281, 1025},
         RegionSimple,
         {1, 1, 1281, 1025}},
    };
    for (const Case& c : cases) {
        const DeviceRect& b = c.browserRect;
        moveWindow(browser, b.left, b.top, b.right - b.left, b.bottom - b.top);
        // The child is resized along with the browser so that it covers it in each case; the
        // expected boxes are for the child, not for its parent.
        setWindowPos(plugin, nullptr, 0, 0, b.right - b.left, b.bottom - b.top, WindowPosNoZOrder);
        WindowHandle popup = nullptr;
        if (c.popup) {
            const DeviceRect& p = c.popupRect;
            // A new window starts on top of the others, so this one covers the browser without
            // being raised. It is made without make() because it must be gone before the next
            // case.
            popup = createWindowEx(u"zs-input", u"", WindowStylePopup | WindowStyleVisible, p.left,
                                   p.top, p.right - p.left, p.bottom - p.top, nullptr, nullptr,
                                   nullptr);
        }
        const auto [type, box] = clipOf(plugin);
        EXPECT_EQ(type, c.expectedType) << c.name;
        EXPECT_EQ(box, c.expectedBox) << c.name;
        if (popup != nullptr) {
            destroyWindow(popup);
        }
    }

    // A pop-up under the browser window covers nothing of it.
    const WindowHandle below =
        createWindowEx(u"zs-input", u"", WindowStylePopup | WindowStyleVisible, 0, 0, 1000, 1000,
                       nullptr, nullptr, nullptr);
    moveWindow(browser, 100, 100, 400, 300);
    // The new window lies on top at first and would hide the browser entirely; raising the browser
    // is what turns it into a window below.
    bringWindowToTop(browser);
    EXPECT_EQ(clipOf(plugin).first, RegionSimple);
    destroyWindow(below);

    // The child keeps its own visible style, but with its parent hidden nothing of it can be seen,
    // so its region is empty.
    showWindow(browser, ShowHide);
    EXPECT_EQ(clipOf(plugin).first, RegionNull);
}

TEST_F(WindowInput, FocusMovesWithKillFocusFirstAndIsOnlySeenByItsThread)
{
    EXPECT_EQ(setFocus(browser), nullptr);
    sent.clear();
    // The losing window is told first and gets the new holder in wParam; the gaining window gets
    // the old one. Both messages are sent, not posted, so they are already recorded when setFocus
    // returns.
    EXPECT_EQ(setFocus(plugin), browser);
    EXPECT_EQ(sent, (std::vector<Seen>{{browser, MessageKillFocus, uintptr_t(plugin), 0},
                                       {plugin, MessageSetFocus, uintptr_t(browser), 0}}));
    EXPECT_EQ(getFocus(), plugin);
    sent.clear();
    EXPECT_EQ(setFocus(plugin), plugin); // no change, no message
    EXPECT_TRUE(sent.empty());

    // Starts out as a window that has the focus, so the null checked below can only come from the
    // other thread's call. The join makes the read afterwards free of a race.
    WindowHandle seenElsewhere = plugin;
    std::thread([&] { seenElsewhere = getFocus(); }).join();
    EXPECT_EQ(seenElsewhere, nullptr);
}

TEST_F(WindowInput, CaptureChangesTellTheWindowThatLostIt)
{
    EXPECT_EQ(setCapture(browser), nullptr);
    EXPECT_EQ(setCapture(plugin), browser);
    EXPECT_EQ(getCapture(), plugin);
    EXPECT_TRUE(releaseCapture());
    EXPECT_EQ(getCapture(), nullptr);
    // The first setCapture adds no entry, as no window lost anything. lParam names the new holder
    // and is 0 when the capture was released rather than handed on.
    EXPECT_EQ(sent, (std::vector<Seen>{{browser, MessageCaptureChanged, 0, intptr_t(plugin)},
                                       {plugin, MessageCaptureChanged, 0, 0}}));
    EXPECT_TRUE(releaseCapture()); // nothing to release is no failure
}

TEST_F(WindowInput, TrackMouseEventPostsOneMouseLeaveWhenTheMouseGoes)
{
    // Not over the window: the leave comes at once.
    EXPECT_FALSE(inputMouse(MouseAction::Move, 50, 50));
    EXPECT_TRUE(trackMouseEvent(TrackMouseRequest{TrackMouseLeave, plugin}));
    EXPECT_EQ(drain(), (std::vector<Seen>{{plugin, MessageMouseLeave, 0, 0}}));

    // The browser's origin is (100, 100), so the screen point (150, 160) is (50, 60) in the child.
    ASSERT_TRUE(inputMouse(MouseAction::Move, 150, 160));
    EXPECT_EQ(drain(), (std::vector<Seen>{{plugin, MessageMouseMove, 0, at(50, 60)}}));
    EXPECT_TRUE(trackMouseEvent(TrackMouseRequest{TrackMouseLeave, plugin}));
    EXPECT_TRUE(drain().empty());
    ASSERT_TRUE(inputMouse(MouseAction::Move, 151, 160));
    EXPECT_EQ(drain().size(), 1u); // still inside: a move only

    // A pop-up under the mouse is another window: the plug-in's is left.
    const WindowHandle popup =
        make(WindowStylePopup | WindowStyleVisible, 140, 150, 50, 50, nullptr);
    ASSERT_TRUE(inputMouse(MouseAction::Move, 152, 160));
    // The leave is queued ahead of the move for the new window. The pop-up starts at (140, 150),
    // which makes (152, 160) its point (12, 10).
    EXPECT_EQ(drain(), (std::vector<Seen>{{plugin, MessageMouseLeave, 0, 0},
                                          {popup, MessageMouseMove, 0, at(12, 10)}}));
    // The leave used up the request, so this move within the pop-up brings nothing but its own
    // message.
    ASSERT_TRUE(inputMouse(MouseAction::Move, 153, 160));
    EXPECT_EQ(drain().size(), 1u); // told once
    destroyWindow(popup);

    // A cancelled request posts nothing.
    ASSERT_TRUE(inputMouse(MouseAction::Move, 150, 160));
    EXPECT_TRUE(trackMouseEvent(TrackMouseRequest{TrackMouseLeave, plugin}));
    EXPECT_TRUE(trackMouseEvent(TrackMouseRequest{TrackMouseLeave | TrackMouseCancel, plugin}));
    // Drops the move over the plug-in's window, so that a leave would be the only thing left to
    // find after the mouse goes to a point outside the windows.
    drain();
    inputMouse(MouseAction::Move, 700, 700);
    EXPECT_TRUE(drain().empty());

    EXPECT_FALSE(trackMouseEvent(TrackMouseRequest{0x1, plugin}));
    EXPECT_EQ(getLastWindowError(), WindowErrorInvalidParameter);
}

// Feeds in all the keys first and then takes the messages one by one. The asynchronous state has
// already run to its end by then, while getKeyState replays the presses in step with the queue.
TEST_F(WindowInput, GetKeyStateAnswersTheStateOfTheLastMessageTaken)
{
    setFocus(plugin);
    // The toggle bit outlives a test, so its starting value is unknown and the last check compares
    // against it.
    const int toggledBefore = getAsyncKeyState('A') & 1;
    inputKey(KeyShift, true);
    inputKey('A', true);
    inputKey('A', false);
    inputKey(KeyShift, false);
    EXPECT_GE(getAsyncKeyState(KeyShift), 0);
    EXPECT_GE(getKeyState(KeyShift), 0); // nothing taken yet

    struct Step {
        uint32_t message;
        uintptr_t wParam;
        bool shiftDown;
        bool aDown;
    };
    // Four key inputs give five messages, since pressing 'A' adds a character. The character is a
    // capital because shift was down when the key was fed in.
    const std::vector<Step> steps = {
        {MessageKeyDown, KeyShift, true, false}, {MessageKeyDown, 'A', true, true},
        {MessageChar, 'A', true, true},          {MessageKeyUp, 'A', true, false},
        {MessageKeyUp, KeyShift, false, false},
    };
    for (const Step& step : steps) {
        WindowMessage message;
        ASSERT_TRUE(peekMessage(message, false));
        EXPECT_EQ(message.message, step.message);
        EXPECT_EQ(message.wParam, step.wParam);
        // Taking the message is the step that moves the state on; the peek before it just looks at
        // what comes next.
        ASSERT_TRUE(peekMessage(message, true));
        EXPECT_EQ(getKeyState(KeyShift) < 0, step.shiftDown) << step.message;
        EXPECT_EQ(getKeyState('A') < 0, step.aDown) << step.message;
    }
    // Each press toggles the low bit.
    EXPECT_EQ(getKeyState('A') & 1, 1 - toggledBefore);
}

TEST_F(WindowInput, AKeyPostsKeyDownWithTheCharacterItTypes)
{
    setFocus(plugin);
    struct Case {
        const char* name;
        std::vector<uint32_t> held;
        uint32_t key;
        std::vector<std::pair<uint32_t, uintptr_t>> expected; // after the held keys' downs
    };
    // Key messages carry the key code, which is 'A' with or without shift; the character depends
    // on the held keys. Ctrl+V gives 22 because V is the 22nd letter. An arrow key and a letter
    // with Alt give no character message.
    const std::vector<Case> cases = {
        {"letter", {}, 'A', {{MessageKeyDown, 'A'}, {MessageChar, 'a'}, {MessageKeyUp, 'A'}}},
        {"shifted letter",
         {KeyShift},
         'A',
         {{MessageKeyDown, 'A'}, {MessageChar, 'A'}, {MessageKeyUp, 'A'}}},
        {"Ctrl+V",
         {KeyControl},
         'V',
         {{MessageKeyDown, 'V'}, {MessageChar, 22}, {MessageKeyUp, 'V'}}},
        {"Return",
         {},
         KeyReturn,
         {{MessageKeyDown, KeyReturn}, {MessageChar, 13}, {MessageKeyUp, KeyReturn}}},
        {"Shift+Backspace",
         {KeyShift},
         KeyBackspace,
         {{MessageKeyDown, KeyBackspace}, {MessageChar, 8}, {MessageKeyUp, KeyBackspace}}},
        {"Escape",
         {},
         KeyEscape,
         {{MessageKeyDown, KeyEscape}, {MessageChar, 27}, {MessageKeyUp, KeyEscape}}},
        {"arrow", {KeyShift}, KeyUp, {{MessageKeyDown, KeyUp}, {MessageKeyUp, KeyUp}}},
        {"Alt+letter", {KeyAlt}, 'A', {{MessageKeyDown, 'A'}, {MessageKeyUp, 'A'}}},
    };
    for (const Case& c : cases) {
        for (uint32_t key : c.held) {
            ASSERT_TRUE(inputKey(key, true));
        }
        // Discards the messages of the held keys, so that the expected lists cover just the key
        // under test.
        drain();
        ASSERT_TRUE(inputKey(c.key, true));
        ASSERT_TRUE(inputKey(c.key, false));
        std::vector<std::pair<uint32_t, uintptr_t>> got;
        for (const Seen& m : drain()) {
            EXPECT_EQ(m.window, plugin) << c.name;
            got.emplace_back(m.message, m.wParam);
        }
        EXPECT_EQ(got, c.expected) << c.name;
        // Held keys are released again, or they would change the characters of the following
        // cases.
        for (uint32_t key : c.held) {
            inputKey(key, false);
        }
        drain();
    }
}

TEST_F(WindowInput, TypedTextGivesOneCharacterPerUnitAndAPairAsTwo)
{
    setFocus(plugin);
    ASSERT_TRUE(inputText(u"a\U0001F600"));
    std::vector<uintptr_t> characters;
    std::vector<uint32_t> messages;
    for (const Seen& m : drain()) {
        messages.push_back(m.message);
        if (m.message == MessageChar) {
            characters.push_back(m.wParam);
        } else {
            EXPECT_EQ(m.wParam, KeyPacket);
        }
    }
    // U+1F600 lies beyond 16 bits: less 0x10000 it is 0xF600, whose upper ten bits 0x3D give
    // 0xD83D and whose lower ten bits 0x200 give 0xDE00. With the 'a' that makes three units, each
    // with its own down, character and up.
    EXPECT_EQ(characters, (std::vector<uintptr_t>{u'a', 0xD83D, 0xDE00}));
    EXPECT_EQ(messages, (std::vector<uint32_t>{MessageKeyDown, MessageChar, MessageKeyUp,
                                               MessageKeyDown, MessageChar, MessageKeyUp,
                                               MessageKeyDown, MessageChar, MessageKeyUp}));
}

TEST_F(WindowInput, MousePressesGoToTheWindowUnderThePointOrToTheCapture)
{
    const WindowHandle popup =
        make(WindowStylePopup | WindowStyleVisible, 450, 350, 100, 100, nullptr);
    struct Case {
        const char* name;
        WindowHandle capture;
        MouseAction action;
        int32_t x;
        int32_t y;
        Seen expected;
    };
    // The order matters, as the button state carries over from case to case: presses and releases
    // alternate. With the capture set, the point is still counted from the capturing window's
    // origin, so (90, 80) becomes (-10, -20), and (460, 360) becomes (360, 260) although the
    // pop-up lies there.
    const std::vector<Case> cases = {
        {"press in the plug-in",
         nullptr,
         MouseAction::LeftDown,
         110,
         120,
         {plugin, MessageLeftButtonDown, MouseFlagLeftButton, at(10, 20)}},
        {"release in the plug-in",
         nullptr,
         MouseAction::LeftUp,
         110,
         120,
         {plugin, MessageLeftButtonUp, 0, at(10, 20)}},
        {"press on the pop-up",
         nullptr,
         MouseAction::LeftDown,
         460,
         360,
         {popup, MessageLeftButtonDown, MouseFlagLeftButton, at(10, 10)}},
        {"release with the capture off the window",
         plugin,
         MouseAction::LeftUp,
         90,
         80,
         {plugin, MessageLeftButtonUp, 0, at(-10, -20)}},
        {"press on the pop-up with the capture",
         plugin,
         MouseAction::LeftDown,
         460,
         360,
         {plugin, MessageLeftButtonDown, MouseFlagLeftButton, at(360, 260)}},
    };
    for (const Case& c : cases) {
        if (c.capture != nullptr) {
            setCapture(c.capture);
        }
        ASSERT_TRUE(inputMouse(c.action, c.x, c.y)) << c.name;
        EXPECT_EQ(drain(), std::vector<Seen>{c.expected}) << c.name;
        releaseCapture();
        sent.clear();
    }
    // The last case leaves the button down; it has to be up before the refused press below, whose
    // check reads the button state.
    inputMouse(MouseAction::LeftUp, 110, 120);
    drain();

    // Nothing under the point and no capture: no message at all.
    EXPECT_FALSE(inputMouse(MouseAction::LeftDown, 1200, 1000));
    EXPECT_EQ(getLastWindowError(), WindowErrorInvalidParameter);
    EXPECT_TRUE(drain().empty());
    // A refused press must not leave the button marked as down.
    EXPECT_GE(getAsyncKeyState(KeyLeftButton), 0);
}

TEST_F(WindowInput, TheWheelGoesToTheFocusWithScreenCoordinates)
{
    setFocus(plugin);
    ASSERT_TRUE(inputMouse(MouseAction::Wheel, 130, 140, -WheelDelta));
    const std::vector<Seen> queued = drain();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].window, plugin);
    EXPECT_EQ(queued[0].message, MessageMouseWheel);
    // The wheel distance sits in the upper half of wParam as a signed 16-bit number; without the
    // cast a negative turn would read as a large positive one.
    EXPECT_EQ(static_cast<int16_t>(queued[0].wParam >> 16), -WheelDelta);
    // Unlike the other mouse messages tested here, this one keeps the screen point. A receiver has
    // to convert it: (130, 140) less the origin (100, 100) is (30, 40).
    EXPECT_EQ(queued[0].lParam, at(130, 140));
    DevicePoint point{130, 140};
    screenToClient(plugin, point);
    EXPECT_EQ(point, (DevicePoint{30, 40}));
}

TEST_F(WindowInput, KeysWithoutAFocusOrForegroundWindowAreRefused)
{
    // Makes the browser the foreground window first, so that destroying it also shows that a dead
    // window is no longer a target for keys.
    switchToThisWindow(browser, false);
    destroyWindow(browser); // and the plug-in's window with it
    EXPECT_FALSE(inputKey('A', true));
    EXPECT_EQ(getLastWindowError(), WindowErrorInvalidParameter);
    EXPECT_FALSE(inputText(u"a"));
    EXPECT_GE(getAsyncKeyState('A'), 0);
}

} // namespace
