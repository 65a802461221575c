/*
 * Checks windows as a tree and as objects: parents and children, coordinates, classes, properties,
 * replaced procedures, changes of position, and painting. The class used here has a procedure that
 * notes each message in a shared list before answering it. Tests build windows with make, which
 * remembers them for TearDown, then empty the list just before the call under test so that it
 * holds that call's messages alone. Failures are read in two steps, first the returned value and
 * then the last window error.
 */
#include "platform/Gdi.h"
#include "platform/WindowSystem.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Platform;

namespace {

struct Seen {
    WindowHandle window;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
    WindowPos pos; // copied for MessageWindowPosChanged
};

// Messages of all windows of the test class in one sequence, so the order between parent and child
// can be compared too.
std::vector<Seen> seen;
// What the procedure answers for MessageEraseBackground.
intptr_t eraseAnswer = 1;

// Records first and answers afterwards, so a message sent while the default procedure runs is
// listed after the one that caused it.
intptr_t treeProcedure(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    Seen entry{window, message, wParam, lParam, {}};
    if (message == MessageWindowPosChanged) {
        // For this message lParam points to a WindowPos of the sender, which need not outlive the
        // call, so the contents are copied. Other messages carry other things in lParam, hence the
        // check before the cast.
        entry.pos = *reinterpret_cast<const WindowPos*>(lParam);
    }
    seen.push_back(entry);
    if (message == MessageEraseBackground) {
        // The answer comes from the running test and the default procedure is left out, so a test
        // can play a window that erases its background (1) or one that does not (0).
        return eraseAnswer;
    }
    return defaultWindowProcedure(window, message, wParam, lParam);
}

// Neither records nor passes anything on. An answer of 7 together with an empty list proves that
// the usual procedure was replaced.
intptr_t answer7(WindowHandle, uint32_t, uintptr_t, intptr_t)
{
    return 7;
}

// Only its address matters: it serves as the class's instance and as a property value.
int moduleInstance;

class WindowTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        seen.clear();
        eraseAnswer = 1;
        // From the second test on the class already exists and this call fails without harm to the
        // first registration, so its result is not checked.
        registerWindowClass(WindowClass{u"zs-tree", treeProcedure, true, &moduleInstance});
    }
    void TearDown() override
    {
        // The list may hold windows that went with their parent or were destroyed by the test
        // itself, so the results are ignored. The windows must be gone before the loop below: it
        // handles nothing, and a window still waiting to be painted would give it a new message on
        // each peek.
        for (WindowHandle window : made_) {
            destroyWindow(window);
        }
        WindowMessage message;
        while (peekMessage(message, true)) {
        }
    }

    // Returns what createWindowEx gave, null included. Windows made without this helper must be
    // destroyed by the test.
    WindowHandle make(uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                      WindowHandle parent = nullptr)
    {
        const WindowHandle window =
            createWindowEx(u"zs-tree", u"", style, x, y, width, height, parent, nullptr, nullptr);
        made_.push_back(window);
        return window;
    }

    std::vector<uint32_t> messagesOf(WindowHandle window) const
    {
        std::vector<uint32_t> messages;
        for (const Seen& entry : seen) {
            if (entry.window == window) {
                messages.push_back(entry.message);
            }
        }
        return messages;
    }

private:
    std::vector<WindowHandle> made_;
};

TEST_F(WindowTree, DestroyingAParentDestroysItsChildrenAndTheirHandlesFailCleanly)
{
    const WindowHandle parent = make(WindowStylePopup, 0, 0, 100, 100);
    const WindowHandle child = make(WindowStyleChild, 10, 10, 50, 50, parent);
    const WindowHandle grandchild = make(WindowStyleChild, 1, 1, 5, 5, child);
    ASSERT_NE(grandchild, nullptr);
    setWindowProperty(child, u"p", &moduleInstance);
    // Focus and capture are put on windows inside the branch that is about to go, so that
    // destroying the top one has to release both.
    setFocus(grandchild);
    setCapture(child);
    // Drops the messages that creation, focus and capture may have sent.
    seen.clear();

    ASSERT_TRUE(destroyWindow(parent));
    std::vector<WindowHandle> destroyed;
    for (const Seen& entry : seen) {
        if (entry.message == MessageDestroy) {
            destroyed.push_back(entry.window);
        }
    }
    // The parent is told first, each child before its own children.
    EXPECT_EQ(destroyed, (std::vector<WindowHandle>{parent, child, grandchild}));
    EXPECT_EQ(getFocus(), nullptr);
    EXPECT_EQ(getCapture(), nullptr);
    EXPECT_FALSE(isWindow(child));
    EXPECT_FALSE(isWindow(grandchild));

    DeviceRect rect;
    DevicePoint point;
    PaintInfo paint;
    // Each entry turns its call into one bool, false meaning failure. Calls that return a pointer
    // or handle are compared with null for that.
    const std::vector<std::pair<const char*, std::function<bool()>>> calls = {
        {"showWindow", [&] { return showWindow(child, ShowNormal); }},
        {"getWindowRect", [&] { return getWindowRect(child, rect); }},
        {"getClientRect", [&] { return getClientRect(grandchild, rect); }},
        {"screenToClient", [&] { return screenToClient(child, point); }},
        {"setWindowPos", [&] { return setWindowPos(child, nullptr, 0, 0, 1, 1, 0); }},
        {"postMessage", [&] { return postMessage(grandchild, MessageUser, 0, 0); }},
        {"setWindowProperty", [&] { return setWindowProperty(child, u"p", nullptr); }},
        {"getWindowProperty", [&] { return getWindowProperty(child, u"p") != nullptr; }},
        {"getParent", [&] { return getParent(grandchild) != nullptr; }},
        {"setFocus", [&] { return setFocus(child) != nullptr; }},
        {"setCapture", [&] { return setCapture(child) != nullptr; }},
        {"beginPaint", [&] { return beginPaint(child, paint) != nullptr; }},
        {"getWindowDeviceContext", [&] { return getWindowDeviceContext(child) != nullptr; }},
        {"trackMouseEvent",
         [&] {
             return trackMouseEvent(TrackMouseRequest{TrackMouseLeave, child});
         }},
    };
    for (const auto& [name, call] : calls) {
        // Reset before each call, or the error left by the previous entry could pass for this
        // one's.
        setLastWindowError(0);
        EXPECT_FALSE(call()) << name;
        EXPECT_EQ(getLastWindowError(), WindowErrorInvalidHandle) << name;
    }
}

TEST_F(WindowTree, AChildNeedsAParentAndLiesInItsClientCoordinates)
{
    EXPECT_EQ(
        createWindowEx(u"zs-tree", u"", WindowStyleChild, 0, 0, 1, 1, nullptr, nullptr, nullptr),
        nullptr);
    EXPECT_EQ(getLastWindowError(), WindowErrorTopLevelChild);

    const WindowHandle parent = make(WindowStylePopup, 100, 50, 300, 200);
    const WindowHandle child = make(WindowStyleChild | WindowStyleVisible, 20, 10, 40, 30, parent);
    // Null is a proper answer for a window without parent, so the error value must tell it from a
    // failure. A stale 99 shows that the call resets it to 0.
    setLastWindowError(99);
    EXPECT_EQ(getParent(parent), nullptr);
    EXPECT_EQ(getLastWindowError(), 0u);
    EXPECT_EQ(getParent(child), parent);
    EXPECT_EQ(getWindowInstance(child), &moduleInstance);

    DeviceRect rect;
    ASSERT_TRUE(getWindowRect(child, rect));
    // The child's place counts from the parent's corner: 100 + 20 and 50 + 10 give 120, 60, and
    // its size of 40 by 30 leads to 160, 90.
    EXPECT_EQ(rect, (DeviceRect{120, 60, 160, 90}));
    ASSERT_TRUE(getClientRect(child, rect));
    EXPECT_EQ(rect, (DeviceRect{0, 0, 40, 30}));

    struct Case {
        WindowHandle window;
        DevicePoint screen;
        DevicePoint client;
    };
    // The child's corner is at 120, 60 on the screen, so 125, 70 becomes 5, 10. The screen's
    // origin becomes -120, -60: points outside the window are converted as well, and the way back
    // restores them.
    for (const Case& c : {Case{parent, {100, 50}, {0, 0}}, Case{child, {125, 70}, {5, 10}},
                          Case{child, {0, 0}, {-120, -60}}}) {
        DevicePoint point = c.screen;
        ASSERT_TRUE(screenToClient(c.window, point));
        EXPECT_EQ(point, c.client);
        ASSERT_TRUE(clientToScreen(c.window, point));
        EXPECT_EQ(point, c.screen);
    }

    // Shown only while the parent is.
    EXPECT_FALSE(isWindowVisible(child));
    showWindow(parent, ShowNormal);
    EXPECT_TRUE(isWindowVisible(child));
}

TEST_F(WindowTree, ASecondRegistrationOfAClassFailsAndLeavesTheFirst)
{
    int otherInstance = 0;
    // Procedure and instance both differ from the first registration, so a window made afterwards
    // shows which of the two is in force.
    EXPECT_FALSE(registerWindowClass(WindowClass{u"zs-tree", answer7, true, &otherInstance}));
    EXPECT_EQ(getLastWindowError(), WindowErrorClassExists);
    const WindowHandle window = make(WindowStylePopup, 0, 0, 10, 10);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(getWindowInstance(window), &moduleInstance);
    EXPECT_EQ(getWindowProcedure(window), &treeProcedure);

    // A window's own instance wins over the class's.
    const WindowHandle own =
        createWindowEx(u"zs-tree", u"", 0, 0, 0, 1, 1, nullptr, &otherInstance, nullptr);
    EXPECT_EQ(getWindowInstance(own), &otherInstance);
    // Made without the fixture's helper, so TearDown does not know it.
    destroyWindow(own);
}

TEST_F(WindowTree, PropertiesAreKeptByNameUntilRemoved)
{
    const WindowHandle window = make(WindowStylePopup, 0, 0, 10, 10);
    int a = 0;
    int b = 0;
    EXPECT_EQ(getWindowProperty(window, u"ZantrelSign_instance"), nullptr);
    EXPECT_TRUE(setWindowProperty(window, u"ZantrelSign_instance", &a));
    EXPECT_TRUE(setWindowProperty(window, u"other", &b));
    EXPECT_EQ(getWindowProperty(window, u"ZantrelSign_instance"), &a);
    // Setting an existing name replaces its value. Removal hands back the value that was stored,
    // here the second one, and a further removal finds nothing; the other name is not touched.
    EXPECT_TRUE(setWindowProperty(window, u"ZantrelSign_instance", &b));
    EXPECT_EQ(getWindowProperty(window, u"ZantrelSign_instance"), &b);
    EXPECT_EQ(removeWindowProperty(window, u"ZantrelSign_instance"), &b);
    EXPECT_EQ(removeWindowProperty(window, u"ZantrelSign_instance"), nullptr);
    EXPECT_EQ(getWindowProperty(window, u"ZantrelSign_instance"), nullptr);
    EXPECT_EQ(getWindowProperty(window, u"other"), &b);
}

TEST_F(WindowTree, ASubclassingProcedureReachesThePreviousOne)
{
    const WindowHandle window = make(WindowStylePopup, 0, 0, 10, 10);
    // Returns the procedure it replaces. A caller that wants to pass messages on has to keep it,
    // since the window itself now knows only the new one.
    const WindowProcedure previous = setWindowProcedure(window, answer7);
    EXPECT_EQ(previous, &treeProcedure);
    EXPECT_EQ(getWindowProcedure(window), &answer7);
    EXPECT_EQ(sendMessage(window, MessageUser, 0, 0), 7);
    EXPECT_TRUE(seen.empty());

    // Runs the old procedure directly, although the window's own is still answer7. It records the
    // message and hands it to the default handling, which answers 0.
    EXPECT_EQ(callWindowProcedure(previous, window, MessageUser, 3, 4), 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].wParam, 3u);
    // Without a procedure the default handling answers.
    EXPECT_EQ(callWindowProcedure(nullptr, window, MessageEraseBackground, 0, 0), 1);
}

TEST_F(WindowTree, SetWindowPosChangesWhatItsFlagsAllowAndReportsTheResult)
{
    struct Case {
        const char* name;
        uint32_t flags;
        DeviceRect expectedRect;
        bool expectedVisible;
        bool expectedPaint;
    };
    // The window starts at 10, 10 with size 20 by 20, and each case asks for 5, 6 with 50 by 40.
    // All of it gives {5, 6, 55, 46}; without the move the corner stays, giving {10, 10, 60, 50};
    // without the size it ends at 25, 26. Something to paint is expected only where the window is
    // shown.
    const std::vector<Case> cases = {
        {"move and size", 0, {5, 6, 55, 46}, false, false},
        {"no move", WindowPosNoMove, {10, 10, 60, 50}, false, false},
        {"no size", WindowPosNoSize, {5, 6, 25, 26}, false, false},
        {"show",
         WindowPosShowWindow | WindowPosNoMove | WindowPosNoSize,
         {10, 10, 30, 30},
         true,
         true},
        {"show and grow", WindowPosShowWindow | WindowPosNoZOrder, {5, 6, 55, 46}, true, true},
    };
    for (const Case& c : cases) {
        // The parent lies at 0, 0, so screen and parent coordinates agree and the reported
        // position can be compared with the window's rectangle.
        const WindowHandle parent = make(WindowStylePopup | WindowStyleVisible, 0, 0, 200, 200);
        const WindowHandle window = make(WindowStyleChild, 10, 10, 20, 20, parent);
        validateRect(parent);
        seen.clear();
        ASSERT_TRUE(setWindowPos(window, nullptr, 5, 6, 50, 40, c.flags)) << c.name;
        DeviceRect rect;
        getWindowRect(window, rect);
        EXPECT_EQ(rect, c.expectedRect) << c.name;
        EXPECT_EQ(isWindowVisible(window), c.expectedVisible) << c.name;
        EXPECT_EQ(getUpdateRect(window, rect), c.expectedPaint) << c.name;
        ASSERT_EQ(messagesOf(window), std::vector<uint32_t>{MessageWindowPosChanged}) << c.name;
        const WindowPos& pos = seen[0].pos;
        EXPECT_EQ(pos.window, window);
        // The message carries the resulting place and size, not the requested ones: with the
        // no-move flag x is 10, although 5 was passed. The flags come through unchanged.
        EXPECT_EQ((DeviceRect{pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy}), c.expectedRect)
            << c.name;
        EXPECT_EQ(pos.flags, c.flags) << c.name;
    }

    const WindowHandle window = make(WindowStylePopup, 0, 0, 10, 10);
    // Showing and hiding in one call contradict each other, and the call is refused as a whole.
    EXPECT_FALSE(
        setWindowPos(window, nullptr, 0, 0, 1, 1, WindowPosShowWindow | WindowPosHideWindow));
    EXPECT_EQ(getLastWindowError(), WindowErrorInvalidParameter);
}

TEST_F(WindowTree, BeginPaintTakesTheUpdateRegionAndErasesFirstWhenAsked)
{
    // The flag handed to the painter is set only if erasing was asked for and the window answered
    // 0; then the painter has to fill the background itself.
    struct Case {
        const char* name;
        bool erase;
        intptr_t eraseAnswer;
        bool expectedEraseMessage;
        bool expectedEraseFlag;
    };
    for (const Case& c : {Case{"no erase", false, 1, false, false},
                          Case{"erased by the window", true, 1, true, false},
                          Case{"left to the painter", true, 0, true, true}}) {
        const WindowHandle window = make(WindowStylePopup, 300, 200, 100, 80);
        showWindow(window, ShowNormal);
        // Windows of earlier cases stay at the same place until TearDown. This one is put above
        // them so that its clip box is compared while it lies on top.
        bringWindowToTop(window);
        // Showing the window may have asked for a full paint. Clearing that leaves the area below
        // as the whole update region.
        validateRect(window);
        eraseAnswer = c.eraseAnswer;
        const DeviceRect area{10, 20, 30, 40};
        invalidateRect(window, &area, c.erase);
        seen.clear();

        PaintInfo info;
        DeviceContext* dc = beginPaint(window, info);
        ASSERT_NE(dc, nullptr) << c.name;
        EXPECT_EQ(info.deviceContext, dc);
        // The window stands at 300, 200, so equality with the area shows that the paint rectangle
        // is in client coordinates.
        EXPECT_EQ(info.paintRect, area) << c.name;
        EXPECT_EQ(info.erase, c.expectedEraseFlag) << c.name;
        EXPECT_EQ(messagesOf(window), c.expectedEraseMessage
                                          ? std::vector<uint32_t>{MessageEraseBackground}
                                          : std::vector<uint32_t>{})
            << c.name;
        DeviceRect box;
        EXPECT_EQ(getClipBox(dc, box), RegionSimple) << c.name;
        EXPECT_EQ(box, area) << c.name;
        // The region is used up by beginPaint already, before endPaint is called.
        EXPECT_FALSE(getUpdateRect(window, box)) << c.name;
        EXPECT_TRUE(endPaint(window, info));
        EXPECT_FALSE(endPaint(window, info)); // given back already
    }
}

TEST_F(WindowTree, BeginPaintWithoutAnUpdateRegionDrawsNothing)
{
    const WindowHandle window = make(WindowStylePopup | WindowStyleVisible, 0, 0, 50, 50);
    validateRect(window);
    PaintInfo info;
    DeviceContext* dc = beginPaint(window, info);
    ASSERT_NE(dc, nullptr);
    DeviceRect box;
    // A device context is still returned, but its clip region is empty, so drawing has no effect.
    // The caller ends the paint as usual.
    EXPECT_EQ(getClipBox(dc, box), RegionNull);
    EXPECT_EQ(info.paintRect, DeviceRect{});
    endPaint(window, info);
}

} // namespace
