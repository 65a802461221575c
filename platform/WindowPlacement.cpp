// Where a window is and whether it is seen: showing and hiding, its
// rectangles in screen and client coordinates, moving and sizing, the
// stacking order and the foreground window. All of it lives in the window
// table, guarded by WindowTable::mutex; the procedure told of a new place is
// called without it.
#include "platform/RectRegion.h"
#include "platform/WindowTable.h"

#include <algorithm>

namespace Platform {

using namespace WindowInternals;

namespace {

// The window's client rectangle: its own size, from 0, 0.
DeviceRect clientRect(const Window& w)
{
    return DeviceRect{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top};
}

// Moves the point by the window's screen place, forwards or back.
bool offsetByScreenPlace(WindowHandle window, DevicePoint& point, int32_t direction)
{
    return withWindow(window, false, [&](WindowTable& t, const Window& w) {
        const DeviceRect rect = screenRect(t, w);
        // For a window at 100, 50, direction 1 turns the client point 5, 5 into 105, 55, and -1
        // turns that back into 5, 5.
        point = DevicePoint{point.x + direction * rect.left, point.y + direction * rect.top};
        return true;
    });
}

} // namespace

// Returns whether the window was visible before, not whether the call worked: false can mean a
// hidden window as well as one that does not exist.
bool showWindow(WindowHandle window, int32_t command)
{
    return withWindow(window, false, [&](WindowTable&, Window& w) {
        const bool wasVisible = w.visible;
        w.visible = command != ShowHide;
        // Only the change from hidden to shown asks for a full paint; showing a visible window
        // again adds nothing. An empty window is left out, as its update rectangle would cover no
        // pixel.
        if (w.visible && !wasVisible && w.rect.right > w.rect.left && w.rect.bottom > w.rect.top) {
            w.updateRect = clientRect(w);
            w.eraseRequested = true;
        }
        return wasVisible;
    });
}

bool isWindowVisible(WindowHandle window)
{
    // The window's own flag is not enough: a child marked visible does not count as shown while an
    // ancestor is hidden.
    return withWindow(window, false,
                      [](WindowTable& t, const Window& w) { return shownWithAncestors(t, w); });
}

bool bringWindowToTop(WindowHandle window)
{
    return withWindow(window, false, [](WindowTable& t, Window& w) {
        // Raising means taking the next stamp, so no other window has to be renumbered: with
        // stamps 3 and 7 and 8 to come, the lower window becomes 8 and passes the other.
        w.stackStamp = t.nextStackStamp++;
        return true;
    });
}

WindowHandle getTopWindow()
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    uintptr_t top = 0;
    uint64_t stamp = 0;
    for (const auto& [id, w] : t.windows) {
        // The order is kept only in the stamps, so the highest is found by a scan of the table.
        // With no windows the id stays 0.
        if (w.stackStamp > stamp) {
            stamp = w.stackStamp;
            top = id;
        }
    }
    return handleOf(top);
}

void switchToThisWindow(WindowHandle window, bool altTab)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    Window* w = find(t, window);
    if (w == nullptr) {
        return;
    }
    // Both changes are made under one lock, so no other thread sees the window in the foreground
    // but not yet raised. An unknown window leaves the earlier foreground window in place.
    t.foreground = idOf(window);
    w->stackStamp = t.nextStackStamp++;
}

WindowHandle getForegroundWindow()
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    return handleOf(t.foreground);
}

bool getWindowRect(WindowHandle window, DeviceRect& rect)
{
    return withWindow(window, false, [&rect](WindowTable& t, const Window& w) {
        rect = screenRect(t, w);
        return true;
    });
}

bool moveWindow(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height)
{
    return withWindow(window, false, [&](WindowTable&, Window& w) {
        // A negative size is taken as 0, which keeps right and bottom from falling below left and
        // top; captureWindow relies on this when it turns the differences into a pixel count.
        w.rect = DeviceRect{x, y, x + std::max(width, 0), y + std::max(height, 0)};
        return true;
    });
}

bool getClientRect(WindowHandle window, DeviceRect& rect)
{
    return withWindow(window, false, [&rect](WindowTable&, const Window& w) {
        rect = clientRect(w);
        return true;
    });
}

bool screenToClient(WindowHandle window, DevicePoint& point)
{
    return offsetByScreenPlace(window, point, -1);
}

bool clientToScreen(WindowHandle window, DevicePoint& point)
{
    return offsetByScreenPlace(window, point, 1);
}

// Settles the new place, visibility and update area under the lock, then wakes waiting threads and
// tells the procedure with the lock released, so that the procedure can call back into the window
// functions.
bool setWindowPos(WindowHandle window, WindowHandle insertAfter, int32_t x, int32_t y, int32_t cx,
                  int32_t cy, uint32_t flags)
{
    WindowPos changed;
    WindowProcedure procedure = nullptr;
    {
        WindowTable& t = table();
        std::lock_guard lock(t.mutex);
        Window* w = find(t, window);
        if (w == nullptr) {
            return false;
        }
        // Refused before anything is written, so contradictory flags leave the window as it was.
        if ((flags & WindowPosShowWindow) != 0 && (flags & WindowPosHideWindow) != 0) {
            lastError = WindowErrorInvalidParameter;
            return false;
        }
        const int32_t oldWidth = w->rect.right - w->rect.left;
        const int32_t oldHeight = w->rect.bottom - w->rect.top;
        const int32_t left = (flags & WindowPosNoMove) != 0 ? w->rect.left : x;
        const int32_t top = (flags & WindowPosNoMove) != 0 ? w->rect.top : y;
        // With WindowPosNoMove, cx 200 and cy 40, a window at 10, 10, 110, 60 becomes 10, 10, 210,
        // 50. It grew in width though it shrank in height, and that is enough below to have all of
        // it, 0, 0, 200, 40, painted.
        const int32_t width = (flags & WindowPosNoSize) != 0 ? oldWidth : std::max(cx, 0);
        const int32_t height = (flags & WindowPosNoSize) != 0 ? oldHeight : std::max(cy, 0);
        w->rect = DeviceRect{left, top, left + width, top + height};
        if ((flags & WindowPosNoZOrder) == 0) {
            w->stackStamp = t.nextStackStamp++;
        }
        // Read before the flags are applied, since the test for exposure compares the old state
        // with the new.
        const bool wasVisible = w->visible;
        if ((flags & WindowPosShowWindow) != 0) {
            w->visible = true;
        } else if ((flags & WindowPosHideWindow) != 0) {
            w->visible = false;
        }
        // What was not on the screen before must be painted: all of it, as
        // no pixels of the old place are kept.
        const bool exposed = w->visible && (!wasVisible || width > oldWidth || height > oldHeight);
        if (exposed && width > 0 && height > 0) {
            w->updateRect = DeviceRect{0, 0, width, height};
            w->eraseRequested = true;
        } else if (w->updateRect) {
            // A paint still pending is cut to the new size: when the width shrinks from 80 to 60,
            // 0, 0, 80, 50 becomes 0, 0, 60, 50, while 70, 0, 80, 50 has nothing left and is
            // dropped.
            w->updateRect = intersectRects(*w->updateRect, DeviceRect{0, 0, width, height});
            if (isEmptyRect(*w->updateRect)) {
                w->updateRect.reset();
            }
        }
        // Carries the values in force, not the arguments: with WindowPosNoMove the procedure sees
        // the place that was kept, and sizes come after the clamp to 0.
        changed = WindowPos{window, insertAfter, left, top, width, height, flags};
        procedure = w->procedure;
    }
    notifyMessageChanged(table());
    // The procedure gets the address of a local, good only until it returns; one that needs the
    // values later must copy them. A null procedure falls back to the default one.
    callWindowProcedure(procedure, window, MessageWindowPosChanged, 0,
                        reinterpret_cast<intptr_t>(&changed));
    return true;
}

bool getWindowInfo(WindowHandle window, WindowInfo& info)
{
    return withWindow(window, false, [&](WindowTable& t, const Window& w) {
        // The visible bit is taken from the live flag, because hiding or showing a window does not
        // touch the stored style: one created visible and then hidden is reported without the bit.
        info.style = w.visible ? (w.style | WindowStyleVisible) : (w.style & ~WindowStyleVisible);
        info.exStyle = 0;
        info.status = t.foreground == idOf(window) ? 1 : 0;
        return true;
    });
}

} // namespace Platform
