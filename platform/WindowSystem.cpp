#include "platform/WindowSystem.h"

#include "platform/GdiTable.h"
#include "platform/WindowClock.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

namespace Platform {

namespace {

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
};

struct Timer {
    TimerProcedure procedure = nullptr;
    uint32_t period = 0;
    uint64_t due = 0;
    std::thread::id thread;
};

// A timer is known by its window (0 for a thread timer) and its id.
using TimerKey = std::pair<uintptr_t, uintptr_t>;

// Everything the window functions share. Window procedures are always called
// without the lock, since they call back into these functions.
struct WindowTable {
    std::mutex mutex;
    std::map<std::u16string, WindowClass> classes;
    std::map<uintptr_t, Window> windows;
    std::map<std::thread::id, std::deque<WindowMessage>> queues;
    std::map<TimerKey, Timer> timers;
    // Notified whenever a thread may have a message it had not before.
    std::condition_variable messageChanged;
    std::shared_ptr<WindowClock> clock = std::make_shared<SteadyWindowClock>();
    uintptr_t nextThreadTimerId = 0x7FF0;
    uintptr_t nextId = 0x10010;
    uint64_t nextStackStamp = 1;
    uintptr_t foreground = 0;
    // Pairs (from, to) of threads whose input is attached.
    std::set<std::pair<uint32_t, uint32_t>> attachedInputs;
};

WindowTable& table()
{
    static WindowTable instance;
    return instance;
}

thread_local uint32_t lastError = 0;

constexpr int32_t DefaultWidth = 400;
constexpr int32_t DefaultHeight = 300;

uintptr_t idOf(WindowHandle window)
{
    return reinterpret_cast<uintptr_t>(window);
}

WindowHandle handleOf(uintptr_t id)
{
    return reinterpret_cast<WindowHandle>(id);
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

// The next message of the thread, with the table locked: posted messages
// first, then paint, then the earliest due timer.
bool nextMessage(WindowTable& t, std::thread::id thread, WindowMessage& message, bool remove)
{
    const auto queue = t.queues.find(thread);
    if (queue != t.queues.end() && !queue->second.empty()) {
        message = queue->second.front();
        if (remove) {
            queue->second.pop_front();
            if (queue->second.empty()) {
                t.queues.erase(queue); // no queue outlives its last message
            }
        }
        return true;
    }
    for (const auto& [id, window] : t.windows) {
        if (window.thread == thread && window.updateRect) {
            message = WindowMessage{handleOf(id), MessagePaint, 0, 0};
            return true;
        }
    }
    const uint64_t now = t.clock->now();
    Timer* earliest = nullptr;
    TimerKey earliestKey;
    for (auto& [key, timer] : t.timers) {
        if (timer.thread == thread && timer.due <= now &&
            (earliest == nullptr || timer.due < earliest->due)) {
            earliest = &timer;
            earliestKey = key;
        }
    }
    if (earliest == nullptr) {
        return false;
    }
    message = WindowMessage{handleOf(earliestKey.first), MessageTimer, earliestKey.second,
                            reinterpret_cast<intptr_t>(earliest->procedure)};
    if (remove) {
        earliest->due = now + earliest->period;
    }
    return true;
}

// When the thread's next timer falls due; WindowClockNever without one.
uint64_t nextTimerDue(const WindowTable& t, std::thread::id thread)
{
    uint64_t due = WindowClockNever;
    for (const auto& [key, timer] : t.timers) {
        if (timer.thread == thread) {
            due = std::min(due, timer.due);
        }
    }
    return due;
}

} // namespace

std::shared_ptr<WindowClock> setWindowClock(std::shared_ptr<WindowClock> clock)
{
    WindowTable& t = table();
    std::shared_ptr<WindowClock> previous;
    {
        std::lock_guard lock(t.mutex);
        previous = std::exchange(t.clock,
                                 clock ? std::move(clock) : std::make_shared<SteadyWindowClock>());
    }
    t.messageChanged.notify_all();
    return previous;
}

void notifyWindowClockMoved()
{
    WindowTable& t = table();
    // Taking the lock orders the notice after a waiter's check of the clock.
    {
        std::lock_guard lock(t.mutex);
    }
    t.messageChanged.notify_all();
}

bool registerWindowClass(const WindowClass& windowClass)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    if (!t.classes.emplace(windowClass.name, windowClass).second) {
        lastError = WindowErrorClassExists;
        return false;
    }
    return true;
}

WindowHandle createWindow(std::u16string_view className, std::u16string_view title, uint32_t style,
                          int32_t x, int32_t y, int32_t width, int32_t height, WindowHandle parent)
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
    Window window;
    window.className = className;
    window.title = title;
    window.style = style;
    const int32_t left = x == WindowUseDefault ? 0 : x;
    const int32_t top = y == WindowUseDefault ? 0 : y;
    const int32_t w = width == WindowUseDefault ? DefaultWidth : std::max(width, 0);
    const int32_t h = height == WindowUseDefault ? DefaultHeight : std::max(height, 0);
    window.rect = DeviceRect{left, top, left + w, top + h};
    window.unicode = cls->second.unicode;
    window.procedure = cls->second.procedure;
    window.thread = std::this_thread::get_id();
    window.threadId = currentThreadId();
    window.stackStamp = t.nextStackStamp++;
    const uintptr_t id = t.nextId;
    t.nextId += 4;
    t.windows.emplace(id, std::move(window));
    return handleOf(id);
}

bool destroyWindow(WindowHandle window)
{
    WindowProcedure procedure = nullptr;
    {
        WindowTable& t = table();
        std::lock_guard lock(t.mutex);
        Window* w = find(t, window);
        if (w == nullptr) {
            return false;
        }
        procedure = w->procedure;
    }
    if (procedure != nullptr) {
        procedure(window, MessageDestroy, 0, 0);
    }
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    // The procedure may have destroyed the window itself.
    if (t.windows.erase(idOf(window)) == 0) {
        return true;
    }
    if (t.foreground == idOf(window)) {
        t.foreground = 0;
    }
    // Messages still queued for it are dropped, and its timers with them.
    for (auto& [thread, queue] : t.queues) {
        std::erase_if(queue, [window](const WindowMessage& m) { return m.window == window; });
    }
    std::erase_if(t.timers,
                  [window](const auto& entry) { return entry.first.first == idOf(window); });
    return true;
}

bool isWindow(WindowHandle window)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    return t.windows.count(idOf(window)) != 0;
}

bool showWindow(WindowHandle window, int32_t command)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    Window* w = find(t, window);
    if (w == nullptr) {
        return false;
    }
    const bool wasVisible = w->visible;
    w->visible = command != ShowHide;
    return wasVisible;
}

bool isWindowVisible(WindowHandle window)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    const Window* w = find(t, window);
    return w != nullptr && w->visible;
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

uint32_t getWindowStyle(WindowHandle window)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    const Window* w = find(t, window);
    return w != nullptr ? w->style : 0;
}

bool bringWindowToTop(WindowHandle window)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    Window* w = find(t, window);
    if (w == nullptr) {
        return false;
    }
    w->stackStamp = t.nextStackStamp++;
    return true;
}

WindowHandle getTopWindow()
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    uintptr_t top = 0;
    uint64_t stamp = 0;
    for (const auto& [id, w] : t.windows) {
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
    t.foreground = idOf(window);
    w->stackStamp = t.nextStackStamp++;
}

WindowHandle getForegroundWindow()
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    return handleOf(t.foreground);
}

WindowProcedure setWindowProcedure(WindowHandle window, WindowProcedure procedure)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    Window* w = find(t, window);
    if (w == nullptr) {
        return nullptr;
    }
    return std::exchange(w->procedure, procedure);
}

intptr_t sendMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    WindowProcedure procedure = nullptr;
    {
        WindowTable& t = table();
        std::lock_guard lock(t.mutex);
        const Window* w = find(t, window);
        if (w == nullptr) {
            return 0;
        }
        procedure = w->procedure;
    }
    return procedure != nullptr ? procedure(window, message, wParam, lParam)
                                : defaultWindowProcedure(window, message, wParam, lParam);
}

bool postMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    WindowTable& t = table();
    {
        std::lock_guard lock(t.mutex);
        const Window* w = find(t, window);
        if (w == nullptr) {
            return false;
        }
        t.queues[w->thread].push_back(WindowMessage{window, message, wParam, lParam});
    }
    t.messageChanged.notify_all();
    return true;
}

void postQuitMessage(int32_t exitCode)
{
    WindowTable& t = table();
    {
        std::lock_guard lock(t.mutex);
        t.queues[std::this_thread::get_id()].push_back(
            WindowMessage{nullptr, MessageQuit, static_cast<uintptr_t>(exitCode), 0});
    }
    t.messageChanged.notify_all();
}

bool peekMessage(WindowMessage& message, bool remove)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    return nextMessage(t, std::this_thread::get_id(), message, remove);
}

bool waitMessage(uint32_t timeoutMilliseconds)
{
    WindowTable& t = table();
    const std::thread::id thread = std::this_thread::get_id();
    std::unique_lock lock(t.mutex);
    // The clock may be replaced while waiting; the time-out runs on the one
    // the wait began with.
    const std::shared_ptr<WindowClock> clock = t.clock;
    const uint64_t end =
        timeoutMilliseconds == WaitInfinite ? WindowClockNever : clock->now() + timeoutMilliseconds;
    for (;;) {
        WindowMessage message;
        if (nextMessage(t, thread, message, false)) {
            return true;
        }
        if (end != WindowClockNever && clock->now() >= end) {
            return false;
        }
        clock->waitUntil(t.messageChanged, lock, std::min(end, nextTimerDue(t, thread)));
    }
}

bool getMessage(WindowMessage& message)
{
    for (;;) {
        waitMessage(WaitInfinite);
        if (peekMessage(message, true)) {
            return message.message != MessageQuit;
        }
    }
}

bool translateMessage(const WindowMessage& message)
{
    return false; // no keyboard input to translate
}

intptr_t dispatchMessage(const WindowMessage& message)
{
    if (message.message == MessageTimer && message.lParam != 0) {
        const auto procedure = reinterpret_cast<TimerProcedure>(message.lParam);
        uint32_t tickCount = 0;
        {
            WindowTable& t = table();
            std::lock_guard lock(t.mutex);
            // The timer may have been killed since its message was taken.
            const auto timer = t.timers.find(TimerKey{idOf(message.window), message.wParam});
            if (timer == t.timers.end() || timer->second.procedure != procedure) {
                return 0;
            }
            tickCount = static_cast<uint32_t>(t.clock->now());
        }
        procedure(message.window, MessageTimer, message.wParam, tickCount);
        return 0;
    }
    if (message.window == nullptr) {
        return 0;
    }
    return sendMessage(message.window, message.message, message.wParam, message.lParam);
}

intptr_t defaultWindowProcedure(WindowHandle window, uint32_t message, uintptr_t wParam,
                                intptr_t lParam)
{
    if (message == MessageClose) {
        destroyWindow(window);
    } else if (message == MessagePaint) {
        validateRect(window);
    }
    return 0;
}

uintptr_t setTimer(WindowHandle window, uintptr_t timerId, uint32_t period,
                   TimerProcedure procedure)
{
    WindowTable& t = table();
    {
        std::lock_guard lock(t.mutex);
        Timer timer;
        if (window != nullptr) {
            const Window* w = find(t, window);
            if (w == nullptr) {
                return 0;
            }
            timer.thread = w->thread;
        } else {
            timer.thread = std::this_thread::get_id();
            timerId = t.nextThreadTimerId++;
        }
        timer.procedure = procedure;
        timer.period = std::max(period, TimerMinimumPeriod);
        timer.due = t.clock->now() + timer.period;
        t.timers.insert_or_assign(TimerKey{idOf(window), timerId}, timer);
    }
    t.messageChanged.notify_all();
    return timerId;
}

bool killTimer(WindowHandle window, uintptr_t timerId)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    if (t.timers.erase(TimerKey{idOf(window), timerId}) == 0) {
        lastError = WindowErrorInvalidParameter;
        return false;
    }
    return true;
}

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
            added = DeviceRect{std::max(rect->left, client.left), std::max(rect->top, client.top),
                               std::min(rect->right, client.right),
                               std::min(rect->bottom, client.bottom)};
        }
        if (added.left >= added.right || added.top >= added.bottom) {
            return true;
        }
        if (w->updateRect) {
            const DeviceRect& had = *w->updateRect;
            added =
                DeviceRect{std::min(had.left, added.left), std::min(had.top, added.top),
                           std::max(had.right, added.right), std::max(had.bottom, added.bottom)};
        }
        w->updateRect = added;
    }
    t.messageChanged.notify_all();
    return true;
}

bool validateRect(WindowHandle window)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    Window* w = find(t, window);
    if (w == nullptr) {
        return false;
    }
    w->updateRect.reset();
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

uint32_t getDoubleClickTime()
{
    return 500;
}

bool getWindowRect(WindowHandle window, DeviceRect& rect)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    const Window* w = find(t, window);
    if (w == nullptr) {
        return false;
    }
    rect = w->rect;
    return true;
}

bool moveWindow(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    Window* w = find(t, window);
    if (w == nullptr) {
        return false;
    }
    w->rect = DeviceRect{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    return true;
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
        rect = w->rect;
        if (w->visible) {
            visible = RectRegion(rect);
            for (const auto& [id, other] : t.windows) {
                if (other.visible && other.stackStamp > w->stackStamp) {
                    visible.subtract(other.rect);
                }
            }
        }
    }
    return addDeviceContext(std::make_unique<RasterDeviceContext>(
        screenSurface(), DevicePoint{rect.left, rect.top}, std::move(visible), false));
}

bool releaseWindowDeviceContext(WindowHandle window, DeviceContext* deviceContext)
{
    return removeDeviceContext(deviceContext, false);
}

bool captureWindow(WindowHandle window, int32_t& width, int32_t& height,
                   std::vector<uint32_t>& pixels)
{
    DeviceRect rect;
    if (!getWindowRect(window, rect)) {
        return false;
    }
    width = rect.right - rect.left;
    height = rect.bottom - rect.top;
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    const RasterSurface& screen = *screenSurface();
    std::lock_guard lock(screen.mutex());
    for (int32_t y = std::max(rect.top, 0); y < std::min(rect.bottom, screen.height()); ++y) {
        for (int32_t x = std::max(rect.left, 0); x < std::min(rect.right, screen.width()); ++x) {
            pixels[static_cast<size_t>(y - rect.top) * static_cast<size_t>(width) +
                   static_cast<size_t>(x - rect.left)] = screen.pixel(x, y);
        }
    }
    return true;
}

bool getWindowInfo(WindowHandle window, WindowInfo& info)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    const Window* w = find(t, window);
    if (w == nullptr) {
        return false;
    }
    info.style = w->visible ? (w->style | WindowStyleVisible) : (w->style & ~WindowStyleVisible);
    info.exStyle = 0;
    info.status = t.foreground == idOf(window) ? 1 : 0;
    return true;
}

uint32_t currentThreadId()
{
    return static_cast<uint32_t>(gettid());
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
    return !windows.empty();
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

uint32_t getLastWindowError()
{
    return lastError;
}

void setLastWindowError(uint32_t error)
{
    lastError = error;
}

} // namespace Platform
