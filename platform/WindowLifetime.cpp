// A window's life: its creation from its class, its destruction with all
// below it (and with its messages, timers and socket watches), and what it
// was made with (class, title, style, parent, thread). The windows live in
// the window table, guarded by WindowTable::mutex; the procedures told of a
// destruction are called without it.
#include "platform/WindowTable.h"

#include <algorithm>
#include <vector>

namespace Platform {

using namespace WindowInternals;

namespace {

// Each default stands in for its own dimension, so a caller can fix the width and leave only the
// height to WindowUseDefault.
constexpr int32_t DefaultWidth = 400;
constexpr int32_t DefaultHeight = 300;

// The window and all below it, each before its own children.
void collectSubtree(const WindowTable& t, uintptr_t id, std::vector<uintptr_t>& out)
{
    // Entered before the descent, which gives the order destroyWindow needs: if 8 is a child of 4
    // and 16 a child of 8, the result is 4, 8, 16. The caller holds the table's mutex, as no lock
    // is taken here.
    out.push_back(id);
    // A window knows its parent but keeps no list of children, so every level of the recursion
    // scans the whole table.
    for (const auto& [child, w] : t.windows) {
        if (w.parent == id) {
            collectSubtree(t, child, out);
        }
    }
}

} // namespace

WindowHandle createWindow(std::u16string_view className, std::u16string_view title, uint32_t style,
                          int32_t x, int32_t y, int32_t width, int32_t height, WindowHandle parent)
{
    return createWindowEx(className, title, style, x, y, width, height, parent, nullptr, nullptr);
}

// Checks the class, the parent and the style before it builds anything, so a refused call uses up
// no id and no stack stamp. The window is filled in as a local and enters the table complete, all
// under one lock.
WindowHandle createWindowEx(std::u16string_view className, std::u16string_view title,
                            uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                            WindowHandle parent, void* instance, void* parameter)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    const auto cls = t.classes.find(std::u16string(className));
    if (cls == t.classes.end()) {
        lastError = WindowErrorClassNotFound;
        return nullptr;
    }
    if (parent != nullptr && find(t, parent) == nullptr) {
        return nullptr;
    }
    const bool child = (style & WindowStyleChild) != 0;
    if (child && parent == nullptr) {
        lastError = WindowErrorTopLevelChild;
        return nullptr;
    }
    Window window;
    // A parent given without WindowStyleChild must exist but is not kept. Such a window counts as
    // top-level: destroying that parent does not take it along.
    window.parent = child ? idOf(parent) : 0;
    window.instance = instance != nullptr ? instance : cls->second.instance;
    window.visible = (style & WindowStyleVisible) != 0;
    if (window.visible) {
        window.updateRect = DeviceRect{0, 0, 0, 0}; // set below, once the size is known
    }
    window.className = className;
    window.title = title;
    window.style = style;
    const int32_t left = x == WindowUseDefault ? 0 : x;
    const int32_t top = y == WindowUseDefault ? 0 : y;
    // WindowUseDefault is tested before the clamp, so it yields 400 whatever its sign, while
    // another negative width becomes 0. The rectangle therefore never starts out with a negative
    // size.
    const int32_t w = width == WindowUseDefault ? DefaultWidth : std::max(width, 0);
    const int32_t h = height == WindowUseDefault ? DefaultHeight : std::max(height, 0);
    window.rect = DeviceRect{left, top, left + w, top + h};
    if (window.updateRect) {
        // The update rectangle is in client coordinates, the window's own in those of its place:
        // 100 by 50 at 10, 20 gives a rect of 10, 20, 110, 70 and an update rectangle of 0, 0,
        // 100, 50.
        window.updateRect = DeviceRect{0, 0, w, h};
        window.eraseRequested = true;
        // nextMessage reports a paint for as long as an update rectangle is present, whatever its
        // size, so an empty one must not be left.
        if (w == 0 || h == 0) {
            window.updateRect.reset();
        }
    }
    window.unicode = cls->second.unicode;
    // Copied from the class, so sending a message later needs no class lookup.
    window.procedure = cls->second.procedure;
    // Messages posted to the window go to the queue of this thread, the one that creates it, and
    // only its message loop finds the window's paints.
    window.thread = std::this_thread::get_id();
    window.threadId = currentThreadId();
    // A higher stamp is nearer the viewer, so a new window starts above the existing ones.
    window.stackStamp = t.nextStackStamp++;
    const uintptr_t id = t.nextId;
    // The counter only moves forward here, so the handle of a destroyed window is not given to the
    // next one created.
    t.nextId += 4;
    t.windows.emplace(id, std::move(window));
    return handleOf(id);
}

// Works in three steps: collect the subtree, tell each procedure with the lock released, then
// erase everything under one lock. The windows stay in the table while MessageDestroy goes out, so
// a procedure can still ask for its title, parent or children.
bool destroyWindow(WindowHandle window)
{
    std::vector<uintptr_t> doomed;
    {
        WindowTable& t = table();
        std::lock_guard lock(t.mutex);
        if (find(t, window) == nullptr) {
            return false;
        }
        collectSubtree(t, idOf(window), doomed);
    }
    for (const uintptr_t id : doomed) {
        WindowProcedure procedure = nullptr;
        {
            WindowTable& t = table();
            std::lock_guard lock(t.mutex);
            // Looked up anew for each id, since the procedure called before may have changed the
            // table. The pointer is used only under this lock; what the call needs is copied out.
            const Window* w = findId(t, id);
            if (w == nullptr) {
                continue; // a procedure destroyed it already
            }
            procedure = w->procedure;
        }
        if (procedure != nullptr) {
            procedure(handleOf(id), MessageDestroy, 0, 0);
        }
    }
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    // Children a procedure made meanwhile go with their parent as well.
    for (size_t i = 0; i < doomed.size(); ++i) {
        // The outer loop reads the size of doomed on each pass, so a window appended here is
        // searched for children in its turn. Only doomed grows during the scan, which leaves the
        // iteration over the table valid.
        for (const auto& [id, w] : t.windows) {
            if (w.parent == doomed[i] &&
                std::find(doomed.begin(), doomed.end(), id) == doomed.end()) {
                doomed.push_back(id);
            }
        }
    }
    for (const uintptr_t id : doomed) {
        t.windows.erase(id);
        // These four hold plain ids that erasing a window does not touch; without the reset
        // getForegroundWindow could go on returning a handle to a window that is gone.
        for (uintptr_t* held : {&t.foreground, &t.focus, &t.capture, &t.trackedLeave}) {
            if (*held == id) {
                *held = 0;
            }
        }
        // Messages still queued for it are dropped, and its timers with them.
        for (auto& [thread, queue] : t.queues) {
            std::erase_if(queue,
                          [id](const QueuedMessage& m) { return idOf(m.message.window) == id; });
        }
        std::erase_if(t.timers, [id](const auto& entry) { return entry.first.first == id; });
        std::erase_if(t.socketWatches,
                      [id](const auto& entry) { return entry.second.window == id; });
    }
    return true;
}

bool isWindow(WindowHandle window)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    // Asks only for presence at this moment; once the lock is released another thread may destroy
    // the window.
    return t.windows.count(idOf(window)) != 0;
}

bool isWindowUnicode(WindowHandle window)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    const Window* w = find(t, window);
    return w != nullptr && w->unicode;
}

std::u16string getWindowText(WindowHandle window)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    const Window* w = find(t, window);
    return w != nullptr ? w->title : std::u16string();
}

// Gives the stored style. showWindow and setWindowPos change the visible flag and not this value,
// so getWindowInfo is the one to ask for the current visibility bit.
uint32_t getWindowStyle(WindowHandle window)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    const Window* w = find(t, window);
    return w != nullptr ? w->style : 0;
}

WindowHandle getParent(WindowHandle window)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    const Window* w = find(t, window);
    if (w == nullptr) {
        return nullptr;
    }
    // Cleared on success, so that a top-level window, whose parent id is 0, is not taken for a
    // failure because of an error left by an earlier call.
    lastError = 0;
    return handleOf(w->parent);
}

uint32_t getWindowThreadId(WindowHandle window)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    const Window* w = find(t, window);
    return w != nullptr ? w->threadId : 0;
}

bool enumThreadWindows(uint32_t threadId, const std::function<bool(WindowHandle)>& visitor)
{
    // The handles are copied first so that the visitor runs without the lock and may create or
    // destroy windows. Windows made during the walk are not visited.
    std::vector<WindowHandle> windows;
    {
        WindowTable& t = table();
        std::lock_guard lock(t.mutex);
        for (const auto& [id, window] : t.windows) {
            if (window.threadId == threadId) {
                windows.push_back(handleOf(id));
            }
        }
    }
    for (WindowHandle window : windows) {
        // A window the visitor closed meanwhile is no longer offered.
        if (isWindow(window) && !visitor(window)) {
            break;
        }
    }
    // Tells whether the thread had a window when the copy was made, not whether the visitor went
    // through them all.
    return !windows.empty();
}

} // namespace Platform
