// The window table itself: the one table of the process, the look-up of a
// window by its handle, the screen place of a window in the tree, the wake-up
// of the threads that wait for messages, the thread ids and each thread's
// last error. The table's members are guarded by WindowTable::mutex, the list
// of waiting threads by WindowTable::waitsMutex.
#include "platform/WindowTable.h"

#include "platform/ProcessLifetime.h"

#include <unistd.h>

namespace Platform {

namespace WindowInternals {

thread_local uint32_t lastError = 0;

WindowTable& table()
{
    static ProcessLifetime<WindowTable> instance;
    return instance.get();
}

// Wakes every message wait, those in poll() too.
void notifyMessageChanged(WindowTable& t)
{
    // A waiter enters its wait while it holds the table's lock, which the
    // change notified of was made under: it is counted here already.
    if (t.waitCount.load() == 0) {
        return;
    }
    const std::lock_guard lock(t.waitsMutex);
    for (Doorbell* bell : t.bellWaits) {
        bell->ring();
    }
    for (const int counter : t.pollWaits) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(counter, &one, sizeof(one));
    }
}

// The window, with the table locked by the caller; null (and the error set)
// for a handle that names no living window.
Window* find(WindowTable& t, WindowHandle window)
{
    const auto it = t.windows.find(idOf(window));
    if (it == t.windows.end()) {
        lastError = WindowErrorInvalidHandle;
        return nullptr;
    }
    return &it->second;
}

Window* findId(WindowTable& t, uintptr_t id)
{
    const auto it = t.windows.find(id);
    return it != t.windows.end() ? &it->second : nullptr;
}

// The window's place on the screen: its own rectangle is in its parent's
// client coordinates.
DeviceRect screenRect(WindowTable& t, const Window& window)
{
    DeviceRect rect = window.rect;
    for (const Window* p = findId(t, window.parent); p != nullptr; p = findId(t, p->parent)) {
        rect = DeviceRect{rect.left + p->rect.left, rect.top + p->rect.top,
                          rect.right + p->rect.left, rect.bottom + p->rect.top};
    }
    return rect;
}

bool shownWithAncestors(WindowTable& t, const Window& window)
{
    for (const Window* w = &window; w != nullptr; w = findId(t, w->parent)) {
        if (!w->visible) {
            return false;
        }
    }
    return true;
}

} // namespace WindowInternals

using namespace WindowInternals;

uint32_t currentThreadId()
{
    return static_cast<uint32_t>(gettid());
}

uint32_t getLastWindowError()
{
    return lastError;
}

void setLastWindowError(uint32_t error)
{
    lastError = error;
}

} // namespace Platform
