// Input: the keys, text and mouse actions that the input calls turn into
// messages of the window under the mouse or with the focus, the key states
// (the whole process's, and each thread's as of its last input message), the
// window under a screen point and the tracking of the mouse leaving a
// window. The process's key state, the cursor and the tracked window live in
// the window table, guarded by WindowTable::mutex; a thread's key state is
// its own.
#include "platform/WindowTable.h"

#include <initializer_list>
#include <memory>

namespace Platform {

using namespace WindowInternals;

namespace WindowInternals {

thread_local KeyStates threadKeys{};

} // namespace WindowInternals

namespace {

bool inside(const DeviceRect& rect, const DevicePoint& point)
{
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
           point.y < rect.bottom;
}

// The shown window whose shown part holds the screen point: the topmost
// top-level one, then its topmost child there, and so on; 0 for none.
uintptr_t windowAt(WindowTable& t, const DevicePoint& point)
{
    uintptr_t found = 0;
    for (;;) {
        uintptr_t best = 0;
        uint64_t stamp = 0;
        for (const auto& [id, w] : t.windows) {
            if (w.parent == found && w.visible && w.stackStamp >= stamp &&
                inside(screenRect(t, w), point)) {
                best = id;
                stamp = w.stackStamp;
            }
        }
        if (best == 0) {
            return found;
        }
        found = best;
    }
}

intptr_t packPoint(int32_t x, int32_t y)
{
    return static_cast<intptr_t>((static_cast<uint32_t>(x) & 0xFFFFu) |
                                 ((static_cast<uint32_t>(y) & 0xFFFFu) << 16));
}

int16_t keyStateOf(const KeyStates& keys, uint32_t virtualKey)
{
    if (virtualKey >= keys.size()) {
        return 0;
    }
    const uint8_t state = keys[virtualKey];
    return static_cast<int16_t>(((state & 0x80) != 0 ? 0xFF80 : 0) | (state & 0x01));
}

bool isDown(const KeyStates& keys, uint32_t virtualKey)
{
    return (keys[virtualKey] & 0x80) != 0;
}

// The character a key press types, by the keys held with it; 0 for none.
char16_t typedCharacter(const KeyStates& keys, uint32_t virtualKey)
{
    if (isDown(keys, KeyAlt)) {
        return 0;
    }
    const bool control = isDown(keys, KeyControl);
    if (virtualKey >= 'A' && virtualKey <= 'Z') {
        if (control) {
            return static_cast<char16_t>(virtualKey - 'A' + 1);
        }
        return static_cast<char16_t>(isDown(keys, KeyShift) ? virtualKey : virtualKey + 0x20);
    }
    if (control) {
        return 0;
    }
    if ((virtualKey >= '0' && virtualKey <= '9') || virtualKey == KeySpace ||
        virtualKey == KeyBackspace || virtualKey == KeyTab || virtualKey == KeyReturn ||
        virtualKey == KeyEscape) {
        return static_cast<char16_t>(virtualKey);
    }
    return 0;
}

// The window keyboard input goes to, with the table locked; 0 for none.
uintptr_t keyboardTarget(WindowTable& t)
{
    if (findId(t, t.focus) != nullptr) {
        return t.focus;
    }
    return findId(t, t.foreground) != nullptr ? t.foreground : 0;
}

// Queues the input messages for their window's thread, all carrying the
// key state as it is now.
void postInput(WindowTable& t, std::initializer_list<WindowMessage> messages)
{
    const auto keys = std::make_shared<const KeyStates>(t.asyncKeys);
    for (const WindowMessage& message : messages) {
        const Window* w = findId(t, idOf(message.window));
        t.queues[w->thread].push_back(QueuedMessage{message, keys});
    }
}

uintptr_t mouseKeyFlags(const KeyStates& keys)
{
    return (isDown(keys, KeyLeftButton) ? MouseFlagLeftButton : 0) |
           (isDown(keys, KeyShift) ? MouseFlagShift : 0) |
           (isDown(keys, KeyControl) ? MouseFlagControl : 0);
}

} // namespace

bool trackMouseEvent(const TrackMouseRequest& request)
{
    WindowTable& t = table();
    {
        std::lock_guard lock(t.mutex);
        if ((request.flags & ~(TrackMouseLeave | TrackMouseCancel)) != 0 ||
            (request.flags & TrackMouseLeave) == 0) {
            lastError = WindowErrorInvalidParameter;
            return false;
        }
        const Window* w = find(t, request.window);
        if (w == nullptr) {
            return false;
        }
        const uintptr_t id = idOf(request.window);
        if ((request.flags & TrackMouseCancel) != 0) {
            if (t.trackedLeave == id) {
                t.trackedLeave = 0;
            }
            return true;
        }
        if (windowAt(t, t.cursor) == id) {
            t.trackedLeave = id;
            return true;
        }
        // Not over the window now: it has left already.
        t.queues[w->thread].push_back(
            QueuedMessage{{request.window, MessageMouseLeave, 0, 0}, nullptr});
    }
    notifyMessageChanged(t);
    return true;
}

uint32_t getDoubleClickTime()
{
    return 500;
}

int16_t getKeyState(uint32_t virtualKey)
{
    return keyStateOf(threadKeys, virtualKey);
}

int16_t getAsyncKeyState(uint32_t virtualKey)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    return keyStateOf(t.asyncKeys, virtualKey);
}

bool inputKey(uint32_t virtualKey, bool down)
{
    WindowTable& t = table();
    {
        std::lock_guard lock(t.mutex);
        const uintptr_t target = keyboardTarget(t);
        if (target == 0 || virtualKey == 0 || virtualKey >= t.asyncKeys.size()) {
            lastError = WindowErrorInvalidParameter;
            return false;
        }
        uint8_t& state = t.asyncKeys[virtualKey];
        const bool wasDown = (state & 0x80) != 0;
        // Repeat count 1; bit 30 the state before, bit 31 set for a release.
        const intptr_t lParam =
            1 | (wasDown ? (1 << 30) : 0) | (down ? 0 : static_cast<intptr_t>(0x80000000u));
        if (down) {
            state = static_cast<uint8_t>(0x80 | (wasDown ? (state & 0x01) : ((state & 0x01) ^ 1)));
            const char16_t character = typedCharacter(t.asyncKeys, virtualKey);
            if (character != 0) {
                postInput(t, {{handleOf(target), MessageKeyDown, virtualKey, lParam},
                              {handleOf(target), MessageChar, character, lParam}});
            } else {
                postInput(t, {{handleOf(target), MessageKeyDown, virtualKey, lParam}});
            }
        } else {
            state = static_cast<uint8_t>(state & 0x01);
            postInput(t, {{handleOf(target), MessageKeyUp, virtualKey, lParam}});
        }
    }
    notifyMessageChanged(t);
    return true;
}

bool inputText(std::u16string_view text)
{
    WindowTable& t = table();
    {
        std::lock_guard lock(t.mutex);
        const uintptr_t target = keyboardTarget(t);
        if (target == 0) {
            lastError = WindowErrorInvalidParameter;
            return false;
        }
        const WindowHandle window = handleOf(target);
        for (const char16_t unit : text) {
            postInput(t,
                      {{window, MessageKeyDown, KeyPacket, 1},
                       {window, MessageChar, unit, 1},
                       {window, MessageKeyUp, KeyPacket, 1 | static_cast<intptr_t>(0xC0000000u)}});
        }
    }
    notifyMessageChanged(t);
    return true;
}

bool inputMouse(MouseAction action, int32_t screenX, int32_t screenY, int32_t wheelDelta)
{
    WindowTable& t = table();
    {
        std::lock_guard lock(t.mutex);
        const DevicePoint point{screenX, screenY};
        const uintptr_t under = windowAt(t, point);
        uintptr_t target = findId(t, t.capture) != nullptr ? t.capture : under;
        if (action == MouseAction::Wheel && findId(t, t.focus) != nullptr) {
            target = t.focus;
        }
        // The mouse moves whether or not a window takes the action.
        t.cursor = point;
        if (t.trackedLeave != 0 && t.trackedLeave != under) {
            postInput(t, {{handleOf(t.trackedLeave), MessageMouseLeave, 0, 0}});
            t.trackedLeave = 0;
        }
        if (target == 0) {
            notifyMessageChanged(t);
            lastError = WindowErrorInvalidParameter;
            return false;
        }
        uint8_t& button = t.asyncKeys[KeyLeftButton];
        if (action == MouseAction::LeftDown) {
            button = static_cast<uint8_t>(0x80 | ((button & 0x01) ^ 1));
        } else if (action == MouseAction::LeftUp) {
            button = static_cast<uint8_t>(button & 0x01);
        }
        const WindowHandle window = handleOf(target);
        const uintptr_t flags = mouseKeyFlags(t.asyncKeys);
        if (action == MouseAction::Wheel) {
            const uintptr_t delta = static_cast<uint16_t>(static_cast<int16_t>(wheelDelta));
            postInput(t, {{window, MessageMouseWheel, (delta << 16) | flags,
                           packPoint(screenX, screenY)}});
        } else {
            const DeviceRect rect = screenRect(t, *findId(t, target));
            const intptr_t at = packPoint(screenX - rect.left, screenY - rect.top);
            const uint32_t message = action == MouseAction::Move       ? MessageMouseMove
                                     : action == MouseAction::LeftDown ? MessageLeftButtonDown
                                                                       : MessageLeftButtonUp;
            postInput(t, {{window, message, flags, at}});
        }
    }
    notifyMessageChanged(t);
    return true;
}

} // namespace Platform
