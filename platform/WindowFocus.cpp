// Focus and capture: the window that takes the keyboard, the window that
// takes the mouse, and which threads share their input. Both are kept in the
// window table, guarded by WindowTable::mutex; the windows told of a change
// are told without it.
#include "platform/WindowTable.h"

#include <utility>

namespace Platform {

using namespace WindowInternals;

WindowHandle setFocus(WindowHandle window)
{
    uintptr_t previous = 0;
    {
        WindowTable& t = table();
        std::lock_guard lock(t.mutex);
        if (window != nullptr && find(t, window) == nullptr) {
            return nullptr;
        }
        previous = std::exchange(t.focus, idOf(window));
    }
    if (previous == idOf(window)) {
        return window;
    }
    if (previous != 0) {
        sendMessage(handleOf(previous), MessageKillFocus, idOf(window), 0);
    }
    if (window != nullptr) {
        sendMessage(window, MessageSetFocus, previous, 0);
    }
    return handleOf(previous);
}

WindowHandle getFocus()
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    const Window* w = findId(t, t.focus);
    if (w == nullptr) {
        return nullptr;
    }
    const uint32_t self = currentThreadId();
    const bool shared = w->threadId == self || t.attachedInputs.count({self, w->threadId}) != 0 ||
                        t.attachedInputs.count({w->threadId, self}) != 0;
    return shared ? handleOf(t.focus) : nullptr;
}

namespace {

// Sets the capture (0 releases it) and tells the window that lost it.
uintptr_t changeCapture(uintptr_t capture)
{
    uintptr_t previous = 0;
    {
        WindowTable& t = table();
        std::lock_guard lock(t.mutex);
        previous = std::exchange(t.capture, capture);
    }
    if (previous != 0 && previous != capture) {
        sendMessage(handleOf(previous), MessageCaptureChanged, 0, static_cast<intptr_t>(capture));
    }
    return previous;
}

} // namespace

WindowHandle setCapture(WindowHandle window)
{
    if (!isWindow(window)) {
        lastError = WindowErrorInvalidHandle;
        return nullptr;
    }
    return handleOf(changeCapture(idOf(window)));
}

bool releaseCapture()
{
    changeCapture(0);
    return true;
}

WindowHandle getCapture()
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    return handleOf(t.capture);
}

bool attachThreadInput(uint32_t from, uint32_t to, bool attach)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    if (from == 0 || to == 0 || from == to) {
        lastError = WindowErrorInvalidParameter;
        return false;
    }
    if (attach) {
        t.attachedInputs.emplace(from, to);
        return true;
    }
    if (t.attachedInputs.erase({from, to}) == 0) {
        lastError = WindowErrorInvalidParameter;
        return false;
    }
    return true;
}

bool isThreadInputAttached(uint32_t from, uint32_t to)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    return t.attachedInputs.count({from, to}) != 0;
}

} // namespace Platform
