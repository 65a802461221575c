// Painting: each window's update rectangle, the part of it that can be
// seen (its region on the screen, cut by its ancestors and by the top-level
// windows above it), the device contexts that draw it into the screen raster
// and the copy of its pixels. The update rectangles live in the window
// table, guarded by WindowTable::mutex; the screen raster has a lock of its
// own (RasterSurface::mutex), never taken with the table's.
#include "platform/GdiTable.h"
#include "platform/RectRegion.h"
#include "platform/WindowTable.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace Platform {

using namespace WindowInternals;

namespace {

// The reference points into the table, or is the argument itself, and holds only while the caller
// keeps the mutex.
const Window& topLevelOf(WindowTable& t, const Window& window)
{
    const Window* w = &window;
    while (const Window* p = findId(t, w->parent)) {
        w = p;
    }
    return *w;
}

// What of the window can be seen, in screen coordinates.
RectRegion visibleRegion(WindowTable& t, const Window& window)
{
    if (!shownWithAncestors(t, window)) {
        return RectRegion();
    }
    RectRegion visible(screenRect(t, window));
    visible.intersect(DeviceRect{0, 0, ScreenWidth, ScreenHeight});
    // Each ancestor cuts in turn, so a child reaching beyond its parent loses that part even where
    // the grandparent would have room for it.
    for (const Window* p = findId(t, window.parent); p != nullptr; p = findId(t, p->parent)) {
        visible.intersect(screenRect(t, *p));
    }
    const Window& top = topLevelOf(t, window);
    for (const auto& [id, other] : t.windows) {
        // Stamps are compared between top-level windows, so a child is covered by whatever covers
        // its top-level window. The strict comparison keeps that window from cutting itself. With
        // 0, 0, 100, 100 at stamp 1 and 50, 0, 150, 100 at stamp 2, the lower one keeps 0, 0, 50,
        // 100. Siblings and children are not subtracted.
        if (other.parent == 0 && other.visible && other.stackStamp > top.stackStamp) {
            visible.subtract(other.rect);
        }
    }
    return visible;
}

} // namespace

bool invalidateRect(WindowHandle window, const DeviceRect* rect, bool erase)
{
    WindowTable& t = table();
    {
        std::lock_guard lock(t.mutex);
        Window* w = find(t, window);
        if (w == nullptr) {
            return false;
        }
        const DeviceRect client{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
        DeviceRect added = client;
        if (rect != nullptr) {
            // Cut to the client area: in a client of 100 by 50, a request for -10, 10, 30, 80
            // becomes 0, 10, 30, 50.
            added = DeviceRect{std::max(rect->left, client.left), std::max(rect->top, client.top),
                               std::min(rect->right, client.right),
                               std::min(rect->bottom, client.bottom)};
        }
        // Nothing of the request lies inside the window. The call still succeeds, but records
        // neither an area nor the wish to erase.
        if (added.left >= added.right || added.top >= added.bottom) {
            return true;
        }
        if (w->updateRect) {
            const DeviceRect& had = *w->updateRect;
            // One rectangle is kept, not a region, so it grows to enclose both: 0, 0, 10, 10 with
            // 50, 50, 60, 60 gives 0, 0, 60, 60, including the untouched part between them.
            added =
                DeviceRect{std::min(had.left, added.left), std::min(had.top, added.top),
                           std::max(had.right, added.right), std::max(had.bottom, added.bottom)};
        }
        w->updateRect = added;
        // A request to erase sticks: a later call with erase false does not take it back.
        // beginPaint and validateRect clear it.
        w->eraseRequested = w->eraseRequested || erase;
    }
    notifyMessageChanged(t);
    return true;
}

// Ends the paint messages for the window. Taking a MessagePaint from the queue functions does not
// clear the rectangle, so a procedure that neither calls beginPaint nor gets here is told to paint
// again and again; defaultWindowProcedure calls this for that reason.
bool validateRect(WindowHandle window)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    Window* w = find(t, window);
    if (w == nullptr) {
        return false;
    }
    w->updateRect.reset();
    w->eraseRequested = false;
    return true;
}

bool getUpdateRect(WindowHandle window, DeviceRect& rect)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    const Window* w = find(t, window);
    if (w == nullptr || !w->updateRect) {
        return false;
    }
    rect = *w->updateRect;
    return true;
}

DeviceContext* beginPaint(WindowHandle window, PaintInfo& info)
{
    info = PaintInfo();
    DeviceRect rect;
    RectRegion area;
    bool erase = false;
    const bool found = withWindow(window, false, [&](WindowTable& t, Window& w) {
        rect = screenRect(t, w);
        // Without an update rectangle the area stays empty, and the caller gets a context with
        // nothing visible to draw on.
        if (w.updateRect) {
            info.paintRect = *w.updateRect;
            area = visibleRegion(t, w);
            // The update rectangle is moved from client to screen coordinates before the cut: in a
            // window at 100, 200, the part 10, 10, 30, 20 becomes 110, 210, 130, 220.
            area.intersect(
                DeviceRect{rect.left + info.paintRect.left, rect.top + info.paintRect.top,
                           rect.left + info.paintRect.right, rect.top + info.paintRect.bottom});
        }
        erase = w.eraseRequested;
        // Cleared before any painting is done, so an invalidateRect made while the window paints
        // starts a new rectangle and brings another MessagePaint.
        w.updateRect.reset();
        w.eraseRequested = false;
        return true;
    });
    if (!found) {
        return nullptr;
    }
    info.deviceContext = addDeviceContext(std::make_unique<RasterDeviceContext>(
        screenSurface(), DevicePoint{rect.left, rect.top}, std::move(area), false));
    // Sent only now because the message carries the new context, and outside the callback because
    // sendMessage takes the table's mutex itself. A procedure that answers 0 leaves info.erase
    // true; the default one answers 1.
    if (erase) {
        // Still to be erased by the caller when the window did not erase.
        info.erase = sendMessage(window, MessageEraseBackground,
                                 reinterpret_cast<uintptr_t>(info.deviceContext), 0) == 0;
    }
    return info.deviceContext;
}

bool endPaint(WindowHandle window, const PaintInfo& info)
{
    // The window is not consulted, so the context is given back even if the window was destroyed
    // while painting. The update rectangle needs nothing here, beginPaint having cleared it.
    return info.deviceContext != nullptr && removeDeviceContext(info.deviceContext, false);
}

DeviceContext* getWindowDeviceContext(WindowHandle window)
{
    DeviceRect rect;
    RectRegion visible;
    {
        WindowTable& t = table();
        std::lock_guard lock(t.mutex);
        const Window* w = find(t, window);
        if (w == nullptr) {
            return nullptr;
        }
        rect = screenRect(t, *w);
        // The region is worked out once, at this call; windows moved or raised afterwards do not
        // change it. Unlike beginPaint this covers all that is visible and leaves the update
        // rectangle pending.
        visible = visibleRegion(t, *w);
    }
    return addDeviceContext(std::make_unique<RasterDeviceContext>(
        screenSurface(), DevicePoint{rect.left, rect.top}, std::move(visible), false));
}

bool releaseWindowDeviceContext(WindowHandle window, DeviceContext* deviceContext)
{
    return removeDeviceContext(deviceContext, false);
}

// Reads the screen raster at the window's place, so whatever covers the window there is copied
// too.
bool captureWindow(WindowHandle window, int32_t& width, int32_t& height,
                   std::vector<uint32_t>& pixels)
{
    DeviceRect rect;
    if (!getWindowRect(window, rect)) {
        return false;
    }
    width = rect.right - rect.left;
    height = rect.bottom - rect.top;
    // Filled with 0 first, which is what the parts of the window beyond the screen's edges keep.
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    const RasterSurface& screen = *screenSurface();
    // getWindowRect has already let go of the table's mutex, so the two locks are not held
    // together. A move in between goes unnoticed: the copy is of the place read above.
    std::lock_guard lock(screen.mutex());
    // Only rows and columns on the screen are visited, but they are stored relative to the window:
    // with a left edge of -20, the scan starts at x 0 and writes to column 20.
    for (int32_t y = std::max(rect.top, 0); y < std::min(rect.bottom, screen.height()); ++y) {
        for (int32_t x = std::max(rect.left, 0); x < std::min(rect.right, screen.width()); ++x) {
            pixels[static_cast<size_t>(y - rect.top) * static_cast<size_t>(width) +
                   static_cast<size_t>(x - rect.left)] = screen.pixel(x, y);
        }
    }
    return true;
}

} // namespace Platform
