#pragma once

#include "platform/Doorbell.h"
#include "platform/WindowClock.h"
#include "platform/WindowSystem.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// What the window system's files share inside this library: the one
// process-wide window table and the look-ups its files make in it. Every
// member of WindowTable is guarded by WindowTable::mutex, except the list of
// waiting threads, which has a lock of its own (waitsMutex). Window
// procedures, timer procedures and anything else that may call back into the
// window functions are always called without the table's lock.
namespace Platform::WindowInternals {

struct Window {
    std::u16string className;
    std::u16string title;
    uint32_t style = 0;
    DeviceRect rect;
    bool visible = false;
    bool unicode = true;
    uint64_t stackStamp = 0;
    WindowProcedure procedure = nullptr;
    std::thread::id thread;
    uint32_t threadId = 0;
    // Bounds of what is to be painted, in window coordinates.
    std::optional<DeviceRect> updateRect;
    bool eraseRequested = false;
    uintptr_t parent = 0; // 0 for a top-level window
    void* instance = nullptr;
    std::map<std::u16string, void*, std::less<>> properties;
};

// Per virtual key: 0x80 while down, 0x01 toggled by each press.
using KeyStates = std::array<uint8_t, 256>;

// A queued message; an input message carries the key state it leaves
// behind, which becomes the thread's state when the thread takes it.
struct QueuedMessage {
    WindowMessage message;
    std::shared_ptr<const KeyStates> keys;
};

struct Timer {
    TimerProcedure procedure = nullptr;
    uint32_t period = 0;
    uint64_t due = 0;
    std::thread::id thread;
};

// A timer is known by its window (0 for a thread timer) and its id.
using TimerKey = std::pair<uintptr_t, uintptr_t>;

// A socket whose readiness becomes a message of its window's thread.
struct SocketWatch {
    uintptr_t window = 0;
    std::thread::id thread;
    bool writable = false;
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

// Everything the window functions share. Window procedures are always called
// without the lock, since they call back into these functions.
struct WindowTable {
    std::mutex mutex;
    std::map<std::u16string, WindowClass> classes;
    std::map<uintptr_t, Window> windows;
    std::map<std::thread::id, std::deque<QueuedMessage>> queues;
    std::map<TimerKey, Timer> timers;
    std::map<int, SocketWatch> socketWatches;
    // Rung whenever a thread may have a message it had not before: the bell
    // of each waiting thread, or, for a thread that watches sockets and so
    // waits in poll(), its event counter. They are kept under their own lock
    // so that a notice may be given with the table's lock held or not.
    std::mutex waitsMutex;
    std::vector<Doorbell*> bellWaits;
    std::vector<int> pollWaits;
    std::atomic<size_t> waitCount{0};
    std::shared_ptr<WindowClock> clock = std::make_shared<SteadyWindowClock>();
    uintptr_t nextThreadTimerId = 0x7FF0;
    uintptr_t nextId = 0x10010;
    uint64_t nextStackStamp = 1;
    uintptr_t foreground = 0;
    // Pairs (from, to) of threads whose input is attached.
    std::set<std::pair<uint32_t, uint32_t>> attachedInputs;
    uintptr_t focus = 0;
    uintptr_t capture = 0;
    // The window that asked for MessageMouseLeave; 0 for none.
    uintptr_t trackedLeave = 0;
    DevicePoint cursor{-1, -1};
    KeyStates asyncKeys{};
};

WindowTable& table();

// The error of the calling thread's last failed window function.
extern thread_local uint32_t lastError;
// The key state of the calling thread: that of the last input message it took.
extern thread_local KeyStates threadKeys;

// Wakes every message wait, those in poll() too. Called with the table's
// lock held or not; a change it tells of was made under the lock.
void notifyMessageChanged(WindowTable& t);

inline uintptr_t idOf(WindowHandle window)
{
    return reinterpret_cast<uintptr_t>(window);
}

inline WindowHandle handleOf(uintptr_t id)
{
    return reinterpret_cast<WindowHandle>(id);
}

// The window, with the table locked by the caller; null (and the error set)
// for a handle that names no living window.
Window* find(WindowTable& t, WindowHandle window);
// The window, with the table locked by the caller; null for none, the
// error left as it is.
Window* findId(WindowTable& t, uintptr_t id);

// What use(t, window) answers for the living window, called with the table
// locked; `otherwise` (and the error set) for a handle of no living window.
template <typename Result, typename Use>
Result withWindow(WindowHandle window, Result otherwise, Use use)
{
    WindowTable& t = table();
    const std::lock_guard lock(t.mutex);
    Window* w = find(t, window);
    return w != nullptr ? use(t, *w) : otherwise;
}

// The window's place on the screen: its own rectangle is in its parent's
// client coordinates. With the table locked.
DeviceRect screenRect(WindowTable& t, const Window& window);
bool shownWithAncestors(WindowTable& t, const Window& window);

// The thread's earliest timer that is due, as its message; with remove its
// next time is set. With the table locked.
bool nextTimerMessage(WindowTable& t, std::thread::id thread, WindowMessage& message, bool remove);
// When the thread's next timer falls due; WindowClockNever without one.
// With the table locked.
uint64_t nextTimerDue(const WindowTable& t, std::thread::id thread);
// Calls the procedure of a timer message taken from the queue, unless the
// timer was killed since. Called without the table's lock.
void dispatchTimerMessage(const WindowMessage& message);

} // namespace Platform::WindowInternals
