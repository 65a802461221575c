/*
 * Keeps the process's windows, message queues, timers, paint requests, focus, capture and key
 * states in one WindowTable behind one mutex, and builds the window functions on it. Functions
 * that call a window procedure copy what they need under the lock and call it after letting go,
 * since it may call back in. Posting, timers and input change the table and then wake threads that
 * wait for messages on a doorbell or in poll(). A thread loops over getMessage, which yields
 * queued messages, then paint, then due timers, and dispatchMessage, which hands them to their
 * procedures.
 */
#include "platform/WindowSystem.h"

#include "platform/Doorbell.h"
#include "platform/GdiTable.h"
#include "platform/ProcessLifetime.h"
#include "platform/WindowClock.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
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

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace Platform {

namespace {

// One window as the table holds it. The rectangle is relative to the parent's and half open, so
// the width is right minus left.
struct Window {
    std::u16string className;
    std::u16string title;
    uint32_t style = 0;
    DeviceRect rect;
    bool visible = false;
    bool unicode = true;
    // The higher stamp is nearer the top. Raising a window takes a fresh stamp from
    // nextStackStamp, so no other window has to be renumbered.
    uint64_t stackStamp = 0;
    WindowProcedure procedure = nullptr;
    // The creating thread: its queue gets the window's messages, and it alone is offered the
    // window's paint.
    std::thread::id thread;
    // The same thread as currentThreadId() numbers it, for callers that name threads by number;
    // the table's own maps go by std::thread::id.
    uint32_t threadId = 0;
    // Bounds of what is to be painted, in window coordinates.
    std::optional<DeviceRect> updateRect;
    // Set along with updateRect and kept until the next beginPaint or validateRect; beginPaint
    // turns it into MessageEraseBackground.
    bool eraseRequested = false;
    uintptr_t parent = 0; // 0 for a top-level window
    void* instance = nullptr;
    // std::less<> lets a name be looked up as a string view without building a string first.
    std::map<std::u16string, void*, std::less<>> properties;
};

// Per virtual key: 0x80 while down, 0x01 toggled by each press.
using KeyStates = std::array<uint8_t, 256>;

// A queued message; an input message carries the key state it leaves
// behind, which becomes the thread's state when the thread takes it.
struct QueuedMessage {
    WindowMessage message;
    // Null for messages that are not input; taking one of those leaves the thread's key state
    // alone. The messages of one postInput call share a single snapshot.
    std::shared_ptr<const KeyStates> keys;
};

// With a procedure, dispatchMessage calls it directly; without one, MessageTimer goes to the
// window's procedure.
struct Timer {
    TimerProcedure procedure = nullptr;
    uint32_t period = 0;
    // An absolute time on the table's clock, not a remaining span.
    uint64_t due = 0;
    std::thread::id thread;
};

// A timer is known by its window (0 for a thread timer) and its id.
using TimerKey = std::pair<uintptr_t, uintptr_t>;

// A socket whose readiness becomes a message of its window's thread.
struct SocketWatch {
    uintptr_t window = 0;
    // Copied from the window when the watch is made, so that a wait can pick out its own sockets
    // without looking up windows.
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
    // An entry appears with a thread's first message; nextMessage removes it when it takes the
    // last one.
    std::map<std::thread::id, std::deque<QueuedMessage>> queues;
    std::map<TimerKey, Timer> timers;
    // Keyed by socket, so a socket has at most one watch, and it is erased once its message is
    // posted.
    std::map<int, SocketWatch> socketWatches;
    // Rung whenever a thread may have a message it had not before: the bell
    // of each waiting thread, or, for a thread that watches sockets and so
    // waits in poll(), its event counter. They are kept under their own lock
    // so that a notice may be given with the table's lock held or not.
    std::mutex waitsMutex;
    // Pointers to bells owned by the waiting threads, listed only while a WaitEntry lives.
    std::vector<Doorbell*> bellWaits;
    std::vector<int> pollWaits;
    // The length of both lists together, readable without waitsMutex, so that a notice costs next
    // to nothing when no thread waits.
    std::atomic<size_t> waitCount{0};
    // Shared, so that a waiting thread can hold on to the clock it began with after setWindowClock
    // puts in another.
    std::shared_ptr<WindowClock> clock = std::make_shared<SteadyWindowClock>();
    uintptr_t nextThreadTimerId = 0x7FF0;
    // The next window's id. It starts above 0 because 0 stands for no window throughout.
    uintptr_t nextId = 0x10010;
    uint64_t nextStackStamp = 1;
    uintptr_t foreground = 0;
    // Pairs (from, to) of threads whose input is attached.
    std::set<std::pair<uint32_t, uint32_t>> attachedInputs;
    // Focus, capture, foreground and trackedLeave are ids rather than pointers; destroyWindow sets
    // them back to 0 when their window goes.
    uintptr_t focus = 0;
    uintptr_t capture = 0;
    // The window that asked for MessageMouseLeave; 0 for none.
    uintptr_t trackedLeave = 0;
    // Just off the screen's top left corner until inputMouse reports a position.
    DevicePoint cursor{-1, -1};
    // The key state as of the latest input put in. It runs ahead of each thread's threadKeys,
    // which follow only as the messages are taken.
    KeyStates asyncKeys{};
};

// The table is built on the first call; the language makes that initialisation happen once even if
// threads race for it.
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
    // WaitEntry needs this lock to leave its list, so the bells and counters stay alive while they
    // are rung.
    const std::lock_guard lock(t.waitsMutex);
    for (Doorbell* bell : t.bellWaits) {
        bell->ring();
    }
    // An eventfd adds the written value to its counter and becomes readable, so several notices
    // before the waiter wakes merge into one.
    for (const int counter : t.pollWaits) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(counter, &one, sizeof(one));
    }
}

// The event counter that wakes this thread's waits in poll().
class PollWaker {
public:
    // Non-blocking, so that drain() returns at once if the counter is already zero.
    PollWaker() : counter_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    PollWaker(const PollWaker&) = delete;
    PollWaker& operator=(const PollWaker&) = delete;
    ~PollWaker()
    {
        if (counter_ >= 0) {
            ::close(counter_);
        }
    }

    int get() const { return counter_; }
    // Reading an eventfd returns the whole count and resets it, so one call clears however many
    // notices came. Without it the next poll() would return at once, again and again.
    void drain() const
    {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t read = ::read(counter_, &count, sizeof(count));
    }

private:
    int counter_;
};

// Enters a waiting thread in the table's list for as long as it lives.
template <typename Waker> class WaitEntry {
public:
    // Must be constructed while the caller still holds the table's lock: a change made after that
    // lock is released then finds this waiter counted and listed.
    WaitEntry(WindowTable& t, std::vector<Waker>& waits, Waker waker)
        : table_(t), waits_(waits), waker_(waker)
    {
        const std::lock_guard lock(table_.waitsMutex);
        waits_.push_back(waker_);
        ++table_.waitCount;
    }
    WaitEntry(const WaitEntry&) = delete;
    WaitEntry& operator=(const WaitEntry&) = delete;
    ~WaitEntry()
    {
        // Waits for a notice in progress to finish before the waker may be used for something else
        // or go away. Where both locks are held, the table's is taken first.
        const std::lock_guard lock(table_.waitsMutex);
        std::erase(waits_, waker_);
        --table_.waitCount;
    }

private:
    WindowTable& table_;
    std::vector<Waker>& waits_;
    Waker waker_;
};

// The error of this thread's last failed call. Successful calls mostly leave it as it was, so it
// means something only after a failure.
thread_local uint32_t lastError = 0;
// The keys as they stood at the last input message this thread removed from its queue; getKeyState
// answers from it.
thread_local KeyStates threadKeys{};

// The size used for a dimension given as WindowUseDefault.
constexpr int32_t DefaultWidth = 400;
constexpr int32_t DefaultHeight = 300;

// A handle is the table's key cast to a pointer type. It points at no object, so a stale one is
// found out by lookup, not by dereferencing.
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
    // Map nodes do not move, so the pointer survives insertions, but another thread may erase the
    // window once the lock is released. It must not be kept beyond the lock.
    return &it->second;
}

// The next message of the thread, with the table locked: posted messages
// first, then paint, then the earliest due timer.
bool hasSocketWatches(const WindowTable& t, std::thread::id thread)
{
    // Decides how waitMessage sleeps: in poll() when the thread has a watch, on its doorbell
    // otherwise.
    return std::any_of(t.socketWatches.begin(), t.socketWatches.end(),
                       [&](const auto& entry) { return entry.second.thread == thread; });
}

short pollEventsOf(const SocketWatch& watch)
{
    return watch.writable ? POLLOUT : POLLIN;
}

// Posts the messages of the sockets poll() found ready and ends their
// watches; a watch replaced meanwhile may be told once too often, which
// costs its owner a look at a socket with nothing for it.
void postReadySockets(WindowTable& t, const std::vector<pollfd>& polled)
{
    for (const pollfd& entry : polled) {
        // poll() also reports errors and hang-ups that were not asked for. They count as ready
        // too, so the owner is told and finds the error when it uses the socket.
        if (entry.revents == 0) {
            continue;
        }
        const auto watch = t.socketWatches.find(entry.fd);
        // The watch may have been cancelled, or its window destroyed, while poll() ran without the
        // lock.
        if (watch == t.socketWatches.end()) {
            continue;
        }
        const SocketWatch& w = watch->second;
        t.queues[w.thread].push_back(
            QueuedMessage{{handleOf(w.window), w.message, w.wParam, w.lParam}, nullptr});
        // Erased only after the message is built, since w refers into this entry. The owner asks
        // again with postMessageWhenReady if it wants another message.
        t.socketWatches.erase(watch);
    }
}

// The thread's watched sockets for poll(), behind the entries given.
std::vector<pollfd> socketPollList(const WindowTable& t, std::thread::id thread,
                                   std::vector<pollfd> entries)
{
    for (const auto& [socket, watch] : t.socketWatches) {
        if (watch.thread == thread) {
            entries.push_back(pollfd{socket, pollEventsOf(watch), 0});
        }
    }
    return entries;
}

// Turns the thread's sockets that are ready now into posted messages.
void takeReadySockets(WindowTable& t, std::thread::id thread)
{
    // Spares threads without watches a system call at each look for messages.
    if (!hasSocketWatches(t, thread)) {
        return;
    }
    std::vector<pollfd> polled = socketPollList(t, thread, {});
    // A time-out of 0 only looks and does not wait, which matters because the table's lock is held
    // here.
    if (::poll(polled.data(), polled.size(), 0) > 0) {
        postReadySockets(t, polled);
    }
}

// Without takeSockets the thread's sockets are not looked at, for a caller
// that waits for them in poll() next, which finds a ready one at once.
bool nextMessage(WindowTable& t, std::thread::id thread, WindowMessage& message, bool remove,
                 bool takeSockets = true)
{
    // With remove false the message stays available: the queue, the key state and the timer's due
    // time are left as they are. Ready sockets are turned into queued messages either way.
    auto queue = t.queues.find(thread);
    // A message already queued would be taken first anyway, so the sockets are looked at only when
    // the queue is empty.
    if (takeSockets && (queue == t.queues.end() || queue->second.empty())) {
        // A ready socket's message is posted as it is found.
        takeReadySockets(t, thread);
        // Posting may have created the queue, so the iterator from before can still be the end.
        queue = t.queues.find(thread);
    }
    if (queue != t.queues.end() && !queue->second.empty()) {
        message = queue->second.front().message;
        if (remove) {
            // The key state moves on only as the message is removed, so getKeyState matches the
            // message being handled even if later input is already queued.
            if (queue->second.front().keys) {
                threadKeys = *queue->second.front().keys;
            }
            queue->second.pop_front();
            if (queue->second.empty()) {
                t.queues.erase(queue); // no queue outlives its last message
            }
        }
        return true;
    }
    // Paint is not queued but made up here for as long as updateRect is set. A procedure that
    // neither paints nor validates is therefore offered it again and again.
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
        // The strict comparison leaves a tie with the timer that comes first in key order.
        if (timer.thread == thread && timer.due <= now &&
            (earliest == nullptr || timer.due < earliest->due)) {
            earliest = &timer;
            earliestKey = key;
        }
    }
    if (earliest == nullptr) {
        return false;
    }
    // The procedure travels in lParam, where dispatchMessage compares it with the live timer
    // before calling it.
    message = WindowMessage{handleOf(earliestKey.first), MessageTimer, earliestKey.second,
                            reinterpret_cast<intptr_t>(earliest->procedure)};
    if (remove) {
        // Counted from now, not from the old due time, so missed periods do not pile up. With a
        // period of 100, a timer due at 1000 but taken at 1250 is next due at 1350 and gives one
        // message, not three.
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

// Like find, but leaves lastError alone, for ids that may well name nothing. The parent id 0 is
// not in the map, which is what ends the walks up the parent chain.
Window* findId(WindowTable& t, uintptr_t id)
{
    const auto it = t.windows.find(id);
    return it != t.windows.end() ? &it->second : nullptr;
}

// The window's place on the screen: its own rectangle is in its parent's
// client coordinates.
DeviceRect screenRect(WindowTable& t, const Window& window)
{
    // Adds the origin of each ancestor in turn. A child at (10, 20) in a top-level window at (100,
    // 50) comes out at (110, 70).
    DeviceRect rect = window.rect;
    for (const Window* p = findId(t, window.parent); p != nullptr; p = findId(t, p->parent)) {
        rect = DeviceRect{rect.left + p->rect.left, rect.top + p->rect.top,
                          rect.right + p->rect.left, rect.bottom + p->rect.top};
    }
    return rect;
}

// A hidden ancestor hides all below it while their own visible flags stay set, so they reappear
// together with it.
bool shownWithAncestors(WindowTable& t, const Window& window)
{
    for (const Window* w = &window; w != nullptr; w = findId(t, w->parent)) {
        if (!w->visible) {
            return false;
        }
    }
    return true;
}

// Returns the window itself if it has no parent. The reference points into the table and is good
// only under the lock.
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
    // Starts from the whole window, is cut to the screen and to each ancestor, and then loses what
    // higher top-level windows cover.
    RectRegion visible(screenRect(t, window));
    visible.intersect(DeviceRect{0, 0, ScreenWidth, ScreenHeight});
    for (const Window* p = findId(t, window.parent); p != nullptr; p = findId(t, p->parent)) {
        visible.intersect(screenRect(t, *p));
    }
    const Window& top = topLevelOf(t, window);
    for (const auto& [id, other] : t.windows) {
        // A top-level window's own rectangle is already in screen coordinates, so it can be
        // subtracted as it is.
        if (other.parent == 0 && other.visible && other.stackStamp > top.stackStamp) {
            visible.subtract(other.rect);
        }
    }
    return visible;
}

// The right and bottom edges are outside, so windows that lie side by side do not both claim the
// pixel on their border.
bool inside(const DeviceRect& rect, const DevicePoint& point)
{
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
           point.y < rect.bottom;
}

// The shown window whose shown part holds the screen point: the topmost
// top-level one, then its topmost child there, and so on; 0 for none.
uintptr_t windowAt(WindowTable& t, const DevicePoint& point)
{
    // Also the parent id of top-level windows, so the first round looks among those and each later
    // round among the children of the window just found. A child is tried only once its parent
    // holds the point, so parts hanging out of the parent are not hit.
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

// The window and all below it, each before its own children.
void collectSubtree(const WindowTable& t, uintptr_t id, std::vector<uintptr_t>& out)
{
    // The parent comes first, which makes destroyWindow send MessageDestroy to a window before its
    // children.
    out.push_back(id);
    for (const auto& [child, w] : t.windows) {
        if (w.parent == id) {
            collectSubtree(t, child, out);
        }
    }
}

// Puts x in the low and y in the high 16 bits: (-1, 5) gives 0x5FFFF. A reader has to sign-extend
// each half to get negative coordinates back.
intptr_t packPoint(int32_t x, int32_t y)
{
    return static_cast<intptr_t>((static_cast<uint32_t>(x) & 0xFFFFu) |
                                 ((static_cast<uint32_t>(y) & 0xFFFFu) << 16));
}

} // namespace

// A null clock brings back a new steady one. The clock replaced is returned so that the caller can
// restore it.
std::shared_ptr<WindowClock> setWindowClock(std::shared_ptr<WindowClock> clock)
{
    WindowTable& t = table();
    std::shared_ptr<WindowClock> previous;
    {
        std::lock_guard lock(t.mutex);
        previous = std::exchange(t.clock,
                                 clock ? std::move(clock) : std::make_shared<SteadyWindowClock>());
    }
    // Sleeping threads worked out their deadlines from the old clock; waking makes them look at
    // their timers by the new one.
    notifyMessageChanged(t);
    return previous;
}

// Wakes the waiting threads so that they compare their timers and time-outs with the clock again.
void notifyWindowClockMoved()
{
    WindowTable& t = table();
    // Taking the lock orders the notice after a waiter's check of the clock.
    {
        std::lock_guard lock(t.mutex);
    }
    notifyMessageChanged(t);
}

bool registerWindowClass(const WindowClass& windowClass)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    // emplace leaves an existing class of that name untouched, so a second registration fails and
    // changes nothing.
    if (!t.classes.emplace(windowClass.name, windowClass).second) {
        lastError = WindowErrorClassExists;
        return false;
    }
    return true;
}

WindowHandle createWindow(std::u16string_view className, std::u16string_view title, uint32_t style,
                          int32_t x, int32_t y, int32_t width, int32_t height, WindowHandle parent)
{
    return createWindowEx(className, title, style, x, y, width, height, parent, nullptr, nullptr);
}

// Calls no window procedure, which is why the lock can be held from start to end.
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
    // The parent is recorded only for a child window. For any other style the handle is merely
    // checked, and the window becomes a top-level one.
    window.parent = child ? idOf(parent) : 0;
    window.instance = instance != nullptr ? instance : cls->second.instance;
    window.visible = (style & WindowStyleVisible) != 0;
    if (window.visible) {
        window.updateRect = DeviceRect{0, 0, 0, 0}; // set below, once the size is known
    }
    window.className = className;
    window.title = title;
    window.style = style;
    // A default position means 0, a default size the constants above, and a negative size becomes
    // 0, so the rectangle is not inverted.
    const int32_t left = x == WindowUseDefault ? 0 : x;
    const int32_t top = y == WindowUseDefault ? 0 : y;
    const int32_t w = width == WindowUseDefault ? DefaultWidth : std::max(width, 0);
    const int32_t h = height == WindowUseDefault ? DefaultHeight : std::max(height, 0);
    window.rect = DeviceRect{left, top, left + w, top + h};
    if (window.updateRect) {
        window.updateRect = DeviceRect{0, 0, w, h};
        window.eraseRequested = true;
        // An empty window has nothing to paint; leaving the rectangle set would have nextMessage
        // offer MessagePaint for it.
        if (w == 0 || h == 0) {
            window.updateRect.reset();
        }
    }
    window.unicode = cls->second.unicode;
    window.procedure = cls->second.procedure;
    window.thread = std::this_thread::get_id();
    window.threadId = currentThreadId();
    window.stackStamp = t.nextStackStamp++;
    const uintptr_t id = t.nextId;
    // Ids only count up and are not given out again, so the handle of a destroyed window does not
    // come to name a newer one.
    t.nextId += 4;
    // Needs no notice even if the window is to be painted: the paint belongs to the calling
    // thread, which is running and so not waiting.
    t.windows.emplace(id, std::move(window));
    return handleOf(id);
}

// Works in three steps: list the window and its descendants, send MessageDestroy to each without
// the lock, then erase them all under one lock. While the messages go out the windows are still in
// the table, so the procedures can query them.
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
            // Looked up afresh for each window, since the procedures called before may have
            // destroyed it or changed its procedure.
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
        // The list grows while it is walked, so children of added windows are found in their turn.
        // It is walked by index because push_back may move the elements.
        for (const auto& [id, w] : t.windows) {
            if (w.parent == doomed[i] &&
                std::find(doomed.begin(), doomed.end(), id) == doomed.end()) {
                doomed.push_back(id);
            }
        }
    }
    for (const uintptr_t id : doomed) {
        // Erasing an id that a procedure already destroyed does nothing, so a nested destroyWindow
        // does no harm here.
        t.windows.erase(id);
        for (uintptr_t* held : {&t.foreground, &t.focus, &t.capture, &t.trackedLeave}) {
            if (*held == id) {
                *held = 0;
            }
        }
        // Messages still queued for it are dropped, and its timers with them.
        for (auto& [thread, queue] : t.queues) {
            // Messages without a window, such as MessageQuit, have id 0 and stay queued.
            std::erase_if(queue,
                          [id](const QueuedMessage& m) { return idOf(m.message.window) == id; });
        }
        // Timers without a window are keyed by 0 and keep running.
        std::erase_if(t.timers, [id](const auto& entry) { return entry.first.first == id; });
        std::erase_if(t.socketWatches,
                      [id](const auto& entry) { return entry.second.window == id; });
    }
    return true;
}

// Does not go through find, so asking about a dead handle leaves lastError unchanged.
bool isWindow(WindowHandle window)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    return t.windows.count(idOf(window)) != 0;
}

// Returns whether the window was visible before, not whether the call succeeded; false is also the
// answer for an invalid handle.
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
    // Only the change from hidden to shown asks for a full repaint; showing a window already
    // visible leaves its update rectangle alone.
    if (w->visible && !wasVisible && w->rect.right > w->rect.left && w->rect.bottom > w->rect.top) {
        w->updateRect =
            DeviceRect{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
        w->eraseRequested = true;
    }
    return wasVisible;
}

bool isWindowVisible(WindowHandle window)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    const Window* w = find(t, window);
    return w != nullptr && shownWithAncestors(t, *w);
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
    // keyboardTarget falls back to the foreground window when none has the focus, so this can also
    // change where keys go.
    t.foreground = idOf(window);
    w->stackStamp = t.nextStackStamp++;
}

WindowHandle getForegroundWindow()
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    return handleOf(t.foreground);
}

// Returns the procedure replaced, which the new one can pass messages on to through
// callWindowProcedure.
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

// Runs the procedure at once on the calling thread, whichever thread owns the window, and passes
// by the queues. A window without a procedure gets the default handling.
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
        // Queued for the thread that owns the window, which need not be the caller.
        t.queues[w->thread].push_back(QueuedMessage{{window, message, wParam, lParam}, nullptr});
    }
    // The lock is already released here, so a woken thread need not wait for it.
    notifyMessageChanged(t);
    return true;
}

// Queues for the calling thread, behind what is already there, so earlier messages are still
// delivered. The exit code travels in wParam, and the null window keeps the message from being
// dropped with a destroyed window.
void postQuitMessage(int32_t exitCode)
{
    WindowTable& t = table();
    {
        std::lock_guard lock(t.mutex);
        t.queues[std::this_thread::get_id()].push_back(
            QueuedMessage{{nullptr, MessageQuit, static_cast<uintptr_t>(exitCode), 0}, nullptr});
    }
    notifyMessageChanged(t);
}

// Asks for one message the next time the socket is ready; the watch ends with it. The message goes
// to the window's thread, which may be another than the caller's.
bool postMessageWhenReady(WindowHandle window, int socket, bool writable, uint32_t message,
                          uintptr_t wParam, intptr_t lParam)
{
    WindowTable& t = table();
    {
        std::lock_guard lock(t.mutex);
        const Window* w = find(t, window);
        if (w == nullptr) {
            return false;
        }
        if (socket < 0) {
            lastError = WindowErrorInvalidParameter;
            return false;
        }
        // Replaces an earlier watch on the same socket, even one made for another window or for
        // the other direction.
        t.socketWatches.insert_or_assign(
            socket, SocketWatch{idOf(window), w->thread, writable, message, wParam, lParam});
    }
    // A thread that waits already takes the socket into its wait.
    notifyMessageChanged(t);
    return true;
}

// A message already queued for the socket is still delivered. A thread polling the socket needs no
// notice: if it becomes ready, postReadySockets finds no watch and the wait goes on.
bool cancelMessageWhenReady(int socket)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    return t.socketWatches.erase(socket) != 0;
}

// Does not wait: false means that the calling thread has nothing to handle now.
bool peekMessage(WindowMessage& message, bool remove)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    return nextMessage(t, std::this_thread::get_id(), message, remove);
}

// Returns true as soon as the thread has a message, which it leaves for peekMessage to take, and
// false when the time-out passes first.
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
        // A thread that watches sockets skips the quick look at them here, as the poll() below
        // does the same work and reports a ready socket at once.
        const bool watches = hasSocketWatches(t, thread);
        if (nextMessage(t, thread, message, false, !watches)) {
            return true;
        }
        // Checked after the look for messages, so one that is there at the deadline still counts,
        // and a time-out of 0 makes exactly one pass.
        if (end != WindowClockNever && clock->now() >= end) {
            // No wait in poll() follows: the sockets get their own look.
            return watches && nextMessage(t, thread, message, false);
        }
        // Sleeps no longer than until the thread's next timer; the next round then finds that
        // timer due.
        const uint64_t deadline = std::min(end, nextTimerDue(t, thread));
        if (!watches) {
            static thread_local Doorbell bell;
            // Listed while the table's lock is still held, so a message posted after the look
            // above finds this bell and rings it.
            const WaitEntry<Doorbell*> entry(t, t.bellWaits, &bell);
            clock->waitUntil(bell, lock, deadline);
            continue;
        }
        // The sockets and the queue together, without a thread of their
        // own to wait for the sockets.
        static thread_local const PollWaker waker;
        // The waker must come first, since the code below reads it as front(). The list is built
        // anew each round because the watches may have changed while the lock was released.
        std::vector<pollfd> polled = socketPollList(t, thread, {pollfd{waker.get(), POLLIN, 0}});
        int ready = 0;
        {
            const WaitEntry<int> entry(t, t.pollWaits, waker.get());
            // Other threads need the lock to post while this one sleeps. It is taken again before
            // the entry leaves the list at the end of the block.
            lock.unlock();
            ready = ::poll(polled.data(), polled.size(), clock->pollTimeout(deadline));
            lock.lock();
        }
        // A time-out or an interrupted poll() needs no handling: the next round looks at the
        // queue, the timers and the time-out again.
        if (ready > 0) {
            if (polled.front().revents != 0) {
                waker.drain();
                // Cleared so that postReadySockets passes over the waker's entry and handles only
                // sockets.
                polled.front().revents = 0;
            }
            postReadySockets(t, polled);
        }
    }
}

// Blocks until there is a message and removes it. Only MessageQuit gives false, which ends the
// usual loop, with the exit code left in message.wParam.
bool getMessage(WindowMessage& message)
{
    for (;;) {
        waitMessage(WaitInfinite);
        // May find nothing after all, for instance when another thread destroyed the window and
        // its messages in between; then it waits again.
        if (peekMessage(message, true)) {
            return message.message != MessageQuit;
        }
    }
}

// inputKey and inputText queue MessageChar themselves, so a loop that calls this gets its
// characters without it.
bool translateMessage(const WindowMessage& message)
{
    return false; // no keyboard input to translate
}

intptr_t dispatchMessage(const WindowMessage& message)
{
    // The procedure in lParam is called only if it still belongs to a live timer with this window
    // and id; otherwise the message is dropped.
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
            // Only the low 32 bits of the clock, so the value wraps around.
            tickCount = static_cast<uint32_t>(t.clock->now());
        }
        procedure(message.window, MessageTimer, message.wParam, tickCount);
        return 0;
    }
    // Without a window there is no procedure to call; thread timers without a procedure of their
    // own end here.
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
        // Drops the update rectangle; otherwise a window that ignores MessagePaint would be
        // offered it without end.
        validateRect(window);
    } else if (message == MessageEraseBackground) {
        // Nonzero tells beginPaint that the background is dealt with, so it leaves info.erase
        // false.
        return 1;
    }
    return 0;
}

// A timer with the same window and id is replaced and starts its period anew. Without a window the
// id given is ignored, a new one is made, and the caller must use the one returned. 0 reports an
// invalid window.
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
            // The messages go to the window's thread, even if another thread sets the timer.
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
    // A thread already asleep may have a later deadline; waking makes it take the new timer into
    // account.
    notifyMessageChanged(t);
    return timerId;
}

// Gives no notice: a thread sleeping towards this timer wakes at worst for nothing and goes back
// to waiting.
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
        // The client area is the whole window moved to (0, 0), as no border is kept apart.
        const DeviceRect client{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
        DeviceRect added = client;
        if (rect != nullptr) {
            added = DeviceRect{std::max(rect->left, client.left), std::max(rect->top, client.top),
                               std::min(rect->right, client.right),
                               std::min(rect->bottom, client.bottom)};
        }
        // Nothing of the rectangle lies in the window. That is a success, but it adds no area and
        // no request to erase.
        if (added.left >= added.right || added.top >= added.bottom) {
            return true;
        }
        if (w->updateRect) {
            // A reference to the rectangle held now, so updateRect may be assigned only after the
            // union is worked out.
            const DeviceRect& had = *w->updateRect;
            // One rectangle around both, not a list of areas: (0, 0, 10, 10) and (50, 50, 60, 60)
            // become (0, 0, 60, 60), so more than was asked for may be repainted.
            added =
                DeviceRect{std::min(had.left, added.left), std::min(had.top, added.top),
                           std::max(had.right, added.right), std::max(had.bottom, added.bottom)};
        }
        w->updateRect = added;
        // Once asked for, erasing stays asked for, even if a later call passes false.
        w->eraseRequested = w->eraseRequested || erase;
    }
    notifyMessageChanged(t);
    return true;
}

// Drops the whole request, which is what stops nextMessage from offering MessagePaint.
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

// False means either no such window or nothing to paint; only the first sets lastError.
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
    rect = screenRect(t, *w);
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
    // Children need no change, as their rectangles are relative to this one.
    w->rect = DeviceRect{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    return true;
}

// The origin and the visible region are worked out once, as the windows stand now. The context
// goes back through releaseWindowDeviceContext.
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
        visible = visibleRegion(t, *w);
    }
    return addDeviceContext(std::make_unique<RasterDeviceContext>(
        screenSurface(), DevicePoint{rect.left, rect.top}, std::move(visible), false));
}

bool releaseWindowDeviceContext(WindowHandle window, DeviceContext* deviceContext)
{
    return removeDeviceContext(deviceContext, false);
}

// Copies what the screen shows at the window's place, so a window lying over it appears in the
// result.
bool captureWindow(WindowHandle window, int32_t& width, int32_t& height,
                   std::vector<uint32_t>& pixels)
{
    DeviceRect rect;
    if (!getWindowRect(window, rect)) {
        return false;
    }
    width = rect.right - rect.left;
    height = rect.bottom - rect.top;
    // Pixels beyond the edge of the screen are not written below and stay 0.
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    const RasterSurface& screen = *screenSurface();
    // getWindowRect has released the table's lock by now, so the two locks are not held together.
    std::lock_guard lock(screen.mutex());
    for (int32_t y = std::max(rect.top, 0); y < std::min(rect.bottom, screen.height()); ++y) {
        // Runs over the part on the screen, while the index counts from the window's corner. For a
        // window 100 wide at left -10, screen columns 0 to 89 fill columns 10 to 99.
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
    // The stored style is the one given at creation, so the visible bit is taken from the live
    // flag instead.
    info.style = w->visible ? (w->style | WindowStyleVisible) : (w->style & ~WindowStyleVisible);
    info.exStyle = 0;
    info.status = t.foreground == idOf(window) ? 1 : 0;
    return true;
}

uint32_t currentThreadId()
{
    // The kernel's id of the thread, unique among the threads running now.
    return static_cast<uint32_t>(gettid());
}

uint32_t getWindowThreadId(WindowHandle window)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    const Window* w = find(t, window);
    return w != nullptr ? w->threadId : 0;
}

// Visits a copy of the list without the lock, so the visitor may create or destroy windows.
// Returning false stops it; the result tells only whether the thread had windows at all.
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
        // The pair has a direction, but getFocus accepts it either way round. Attaching twice
        // keeps one pair, so a single detach ends it.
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

void* getWindowInstance(WindowHandle window)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    const Window* w = find(t, window);
    return w != nullptr ? w->instance : nullptr;
}

// Null is returned both for a top-level window and for an invalid handle.
WindowHandle getParent(WindowHandle window)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    const Window* w = find(t, window);
    if (w == nullptr) {
        return nullptr;
    }
    // Cleared on success, so that a caller can tell a top-level window, with error 0, from a
    // failure.
    lastError = 0;
    return handleOf(w->parent);
}

WindowProcedure getWindowProcedure(WindowHandle window)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    const Window* w = find(t, window);
    return w != nullptr ? w->procedure : nullptr;
}

intptr_t callWindowProcedure(WindowProcedure procedure, WindowHandle window, uint32_t message,
                             uintptr_t wParam, intptr_t lParam)
{
    return procedure != nullptr ? procedure(window, message, wParam, lParam)
                                : defaultWindowProcedure(window, message, wParam, lParam);
}

bool setWindowProperty(WindowHandle window, std::u16string_view name, void* value)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    Window* w = find(t, window);
    if (w == nullptr) {
        return false;
    }
    // Only the pointer is kept. Nothing here frees what it points to when it is replaced, removed
    // or lost with its window, so that stays with the caller.
    w->properties.insert_or_assign(std::u16string(name), value);
    return true;
}

void* getWindowProperty(WindowHandle window, std::u16string_view name)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    const Window* w = find(t, window);
    if (w == nullptr) {
        return nullptr;
    }
    const auto it = w->properties.find(name);
    return it != w->properties.end() ? it->second : nullptr;
}

// Hands the pointer back so that the caller can dispose of what it points to. Null means that
// there was no such property, or that null was stored.
void* removeWindowProperty(WindowHandle window, std::u16string_view name)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    Window* w = find(t, window);
    if (w == nullptr) {
        return nullptr;
    }
    const auto it = w->properties.find(name);
    if (it == w->properties.end()) {
        return nullptr;
    }
    void* value = it->second;
    w->properties.erase(it);
    return value;
}

bool getClientRect(WindowHandle window, DeviceRect& rect)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    const Window* w = find(t, window);
    if (w == nullptr) {
        return false;
    }
    rect = DeviceRect{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    return true;
}

bool screenToClient(WindowHandle window, DevicePoint& point)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    const Window* w = find(t, window);
    if (w == nullptr) {
        return false;
    }
    const DeviceRect rect = screenRect(t, *w);
    // With the window at (110, 70) on the screen, the screen point (115, 80) becomes (5, 10).
    point = DevicePoint{point.x - rect.left, point.y - rect.top};
    return true;
}

bool clientToScreen(WindowHandle window, DevicePoint& point)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    const Window* w = find(t, window);
    if (w == nullptr) {
        return false;
    }
    const DeviceRect rect = screenRect(t, *w);
    point = DevicePoint{point.x + rect.left, point.y + rect.top};
    return true;
}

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
        // Showing and hiding at once contradict each other; this is refused before anything is
        // changed.
        if ((flags & WindowPosShowWindow) != 0 && (flags & WindowPosHideWindow) != 0) {
            lastError = WindowErrorInvalidParameter;
            return false;
        }
        const int32_t oldWidth = w->rect.right - w->rect.left;
        const int32_t oldHeight = w->rect.bottom - w->rect.top;
        const int32_t left = (flags & WindowPosNoMove) != 0 ? w->rect.left : x;
        const int32_t top = (flags & WindowPosNoMove) != 0 ? w->rect.top : y;
        const int32_t width = (flags & WindowPosNoSize) != 0 ? oldWidth : std::max(cx, 0);
        const int32_t height = (flags & WindowPosNoSize) != 0 ? oldHeight : std::max(cy, 0);
        w->rect = DeviceRect{left, top, left + width, top + height};
        if ((flags & WindowPosNoZOrder) == 0) {
            w->stackStamp = t.nextStackStamp++;
        }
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
            // A window that is not newly exposed may have shrunk, so what was still to be painted
            // is cut to the new size and dropped if nothing is left.
            w->updateRect = intersectRects(*w->updateRect, DeviceRect{0, 0, width, height});
            if (isEmptyRect(*w->updateRect)) {
                w->updateRect.reset();
            }
        }
        // Lives on this stack frame, and the procedure gets its address in lParam, so the pointer
        // is good only during that call.
        changed = WindowPos{window, insertAfter, left, top, width, height, flags};
        procedure = w->procedure;
    }
    notifyMessageChanged(table());
    // Sent after the lock is released, so the procedure can already query the new place.
    callWindowProcedure(procedure, window, MessageWindowPosChanged, 0,
                        reinterpret_cast<intptr_t>(&changed));
    return true;
}

// Turns the pending update rectangle into a drawing context clipped to it and marks the window as
// up to date. The context must be given back through endPaint.
DeviceContext* beginPaint(WindowHandle window, PaintInfo& info)
{
    info = PaintInfo();
    DeviceRect rect;
    RectRegion area;
    bool erase = false;
    {
        WindowTable& t = table();
        std::lock_guard lock(t.mutex);
        Window* w = find(t, window);
        if (w == nullptr) {
            return nullptr;
        }
        rect = screenRect(t, *w);
        // With nothing to paint the region stays as constructed, without area, though a context is
        // still returned.
        if (w->updateRect) {
            info.paintRect = *w->updateRect;
            area = visibleRegion(t, *w);
            // The update rectangle is in window coordinates and is moved by the window's origin,
            // since the region is in screen coordinates.
            area.intersect(
                DeviceRect{rect.left + info.paintRect.left, rect.top + info.paintRect.top,
                           rect.left + info.paintRect.right, rect.top + info.paintRect.bottom});
        }
        erase = w->eraseRequested;
        // Cleared before the window erases or draws, so an invalidateRect made while painting
        // counts for the next paint instead of being lost.
        w->updateRect.reset();
        w->eraseRequested = false;
    }
    // Made before the erase message, which carries the context in wParam so that the background is
    // drawn with the same clipping.
    info.deviceContext = addDeviceContext(std::make_unique<RasterDeviceContext>(
        screenSurface(), DevicePoint{rect.left, rect.top}, std::move(area), false));
    if (erase) {
        // Still to be erased by the caller when the window did not erase.
        info.erase = sendMessage(window, MessageEraseBackground,
                                 reinterpret_cast<uintptr_t>(info.deviceContext), 0) == 0;
    }
    return info.deviceContext;
}

bool endPaint(WindowHandle window, const PaintInfo& info)
{
    return info.deviceContext != nullptr && removeDeviceContext(info.deviceContext, false);
}

WindowHandle setFocus(WindowHandle window)
{
    uintptr_t previous = 0;
    {
        WindowTable& t = table();
        std::lock_guard lock(t.mutex);
        // Null is allowed and takes the focus away from every window.
        if (window != nullptr && find(t, window) == nullptr) {
            return nullptr;
        }
        // The new focus is in place before either message goes out, so a procedure that calls
        // getFocus sees it. Setting the focus where it already is sends nothing.
        previous = std::exchange(t.focus, idOf(window));
    }
    if (previous == idOf(window)) {
        return window;
    }
    // The losing window is told first. Each message names the other window in wParam, or 0 if
    // there is none.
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
    // The focus is shown only to the thread that owns the window and to threads attached to it in
    // either direction; others get null.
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
    // Only a window that really loses the capture is told; setting it again to the same window
    // sends nothing.
    if (previous != 0 && previous != capture) {
        sendMessage(handleOf(previous), MessageCaptureChanged, 0, static_cast<intptr_t>(capture));
    }
    return previous;
}

} // namespace

WindowHandle setCapture(WindowHandle window)
{
    if (!isWindow(window)) {
        // isWindow does not set the error itself, so it is set here.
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

bool trackMouseEvent(const TrackMouseRequest& request)
{
    WindowTable& t = table();
    {
        std::lock_guard lock(t.mutex);
        // TrackMouseLeave must be present, also when cancelling, and no flags other than these two
        // are accepted.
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
            // Cancelling for a window that is not tracked changes nothing and still succeeds.
            if (t.trackedLeave == id) {
                t.trackedLeave = 0;
            }
            return true;
        }
        // windowAt gives the innermost window, so a cursor over a child does not count as being
        // over its parent. One window is tracked at a time; a later request replaces it.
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

namespace {

// A key that is down sets the upper bits, which makes the result negative, and bit 0 carries the
// toggle: state 0x81 gives 0xFF81, or -127.
int16_t keyStateOf(const KeyStates& keys, uint32_t virtualKey)
{
    if (virtualKey >= keys.size()) {
        return 0;
    }
    const uint8_t state = keys[virtualKey];
    return static_cast<int16_t>(((state & 0x80) != 0 ? 0xFF80 : 0) | (state & 0x01));
}

// Does not check the range; the callers pass key constants below the array's size.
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
            // Control with a letter types its place in the alphabet as a control character: C
            // gives 3.
            return static_cast<char16_t>(virtualKey - 'A' + 1);
        }
        // The virtual key of a letter is its capital, and adding 0x20 gives the small one: 0x41
        // becomes 0x61.
        return static_cast<char16_t>(isDown(keys, KeyShift) ? virtualKey : virtualKey + 0x20);
    }
    if (control) {
        return 0;
    }
    // For these keys the virtual key and the character typed have the same number.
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
    // The focus goes first, and the foreground window serves only when no living window has it.
    if (findId(t, t.focus) != nullptr) {
        return t.focus;
    }
    return findId(t, t.foreground) != nullptr ? t.foreground : 0;
}

// Queues the input messages for their window's thread, all carrying the
// key state as it is now.
void postInput(WindowTable& t, std::initializer_list<WindowMessage> messages)
{
    // One snapshot that is not changed afterwards, shared by all these messages. Callers must
    // therefore update asyncKeys before they call.
    const auto keys = std::make_shared<const KeyStates>(t.asyncKeys);
    for (const WindowMessage& message : messages) {
        // The result is used unchecked: callers must name living windows, looked up under the same
        // hold of the lock.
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

// Answers for the message the thread is handling, while getAsyncKeyState answers for the latest
// input, whether or not its messages have been taken.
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
        // Read before the state is changed, as lParam reports it: a first press gives 1, a repeat
        // 0x40000001, and the release of a held key 0xC0000001.
        const bool wasDown = (state & 0x80) != 0;
        // Repeat count 1; bit 30 the state before, bit 31 set for a release.
        const intptr_t lParam =
            1 | (wasDown ? (1 << 30) : 0) | (down ? 0 : static_cast<intptr_t>(0x80000000u));
        if (down) {
            // The toggle flips on a fresh press only, not on repeats. From 0x00 a press gives
            // 0x81, the release 0x01, and the next press 0x80.
            state = static_cast<uint8_t>(0x80 | (wasDown ? (state & 0x01) : ((state & 0x01) ^ 1)));
            const char16_t character = typedCharacter(t.asyncKeys, virtualKey);
            if (character != 0) {
                // The character is queued right behind its key press, so no other message can come
                // between them.
                postInput(t, {{handleOf(target), MessageKeyDown, virtualKey, lParam},
                              {handleOf(target), MessageChar, character, lParam}});
            } else {
                postInput(t, {{handleOf(target), MessageKeyDown, virtualKey, lParam}});
            }
        } else {
            // Clears the down bit and keeps the toggle.
            state = static_cast<uint8_t>(state & 0x01);
            postInput(t, {{handleOf(target), MessageKeyUp, virtualKey, lParam}});
        }
    }
    notifyMessageChanged(t);
    return true;
}

// Types text without real keys: asyncKeys does not change. Each UTF-16 unit gives a press, a
// character and a release, so a character outside the basic plane arrives as two MessageChar.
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

// Returns false when no window takes the action; the cursor has moved all the same.
bool inputMouse(MouseAction action, int32_t screenX, int32_t screenY, int32_t wheelDelta)
{
    WindowTable& t = table();
    {
        std::lock_guard lock(t.mutex);
        const DevicePoint point{screenX, screenY};
        const uintptr_t under = windowAt(t, point);
        // A living capture window gets the mouse wherever the cursor is; the wheel goes to the
        // focus window instead, if there is one.
        uintptr_t target = findId(t, t.capture) != nullptr ? t.capture : under;
        if (action == MouseAction::Wheel && findId(t, t.focus) != nullptr) {
            target = t.focus;
        }
        // The mouse moves whether or not a window takes the action.
        t.cursor = point;
        // Compared with the window really under the cursor, not with the capture, and queued ahead
        // of the mouse message itself. The request ends with this one message.
        if (t.trackedLeave != 0 && t.trackedLeave != under) {
            postInput(t, {{handleOf(t.trackedLeave), MessageMouseLeave, 0, 0}});
            t.trackedLeave = 0;
        }
        if (target == 0) {
            // A MessageMouseLeave may have been queued above even though the action itself finds
            // no window.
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
        // Worked out after the button's state is updated, so the message for a press has the left
        // button flag and the one for a release does not.
        const uintptr_t flags = mouseKeyFlags(t.asyncKeys);
        if (action == MouseAction::Wheel) {
            // Squeezed to 16 bits first, so a negative turn does not spill into the bits above:
            // -120 becomes 0xFF88 and stands in wParam as 0xFF880000.
            const uintptr_t delta = static_cast<uint16_t>(static_cast<int16_t>(wheelDelta));
            postInput(t, {{window, MessageMouseWheel, (delta << 16) | flags,
                           packPoint(screenX, screenY)}});
        } else {
            // Unlike the wheel, which reports screen coordinates, these messages count from the
            // window's corner. Under capture the point may lie outside and be negative.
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

// Gives the calling thread's own error; a failure in another thread does not show here.
uint32_t getLastWindowError()
{
    return lastError;
}

void setLastWindowError(uint32_t error)
{
    lastError = error;
}

} // namespace Platform
