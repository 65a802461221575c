// The message queues and the waits for them: each thread's queue of posted
// and input messages, the paint and timer messages made up when the queue is
// empty, sockets whose readiness becomes a message, sending, posting,
// waiting and dispatching. The queues and socket watches live in the window
// table, guarded by WindowTable::mutex; the threads waiting are listed under
// WindowTable::waitsMutex. Window procedures are called without either lock.
#include "platform/WindowTable.h"

#include <algorithm>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace Platform {

using namespace WindowInternals;

namespace {

// The event counter that wakes this thread's waits in poll().
class PollWaker {
public:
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
        const std::lock_guard lock(table_.waitsMutex);
        std::erase(waits_, waker_);
        --table_.waitCount;
    }

private:
    WindowTable& table_;
    std::vector<Waker>& waits_;
    Waker waker_;
};

bool hasSocketWatches(const WindowTable& t, std::thread::id thread)
{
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
        if (entry.revents == 0) {
            continue;
        }
        const auto watch = t.socketWatches.find(entry.fd);
        if (watch == t.socketWatches.end()) {
            continue;
        }
        const SocketWatch& w = watch->second;
        t.queues[w.thread].push_back(
            QueuedMessage{{handleOf(w.window), w.message, w.wParam, w.lParam}, nullptr});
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
    if (!hasSocketWatches(t, thread)) {
        return;
    }
    std::vector<pollfd> polled = socketPollList(t, thread, {});
    if (::poll(polled.data(), polled.size(), 0) > 0) {
        postReadySockets(t, polled);
    }
}

// The next message of the thread, with the table locked: posted messages
// first, then paint, then the earliest due timer.
// Without takeSockets the thread's sockets are not looked at, for a caller
// that waits for them in poll() next, which finds a ready one at once.
bool nextMessage(WindowTable& t, std::thread::id thread, WindowMessage& message, bool remove,
                 bool takeSockets = true)
{
    auto queue = t.queues.find(thread);
    if (takeSockets && (queue == t.queues.end() || queue->second.empty())) {
        // A ready socket's message is posted as it is found.
        takeReadySockets(t, thread);
        queue = t.queues.find(thread);
    }
    if (queue != t.queues.end() && !queue->second.empty()) {
        message = queue->second.front().message;
        if (remove) {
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
    for (const auto& [id, window] : t.windows) {
        if (window.thread == thread && window.updateRect) {
            message = WindowMessage{handleOf(id), MessagePaint, 0, 0};
            return true;
        }
    }
    return nextTimerMessage(t, thread, message, remove);
}

} // namespace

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
        t.queues[w->thread].push_back(QueuedMessage{{window, message, wParam, lParam}, nullptr});
    }
    notifyMessageChanged(t);
    return true;
}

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
        t.socketWatches.insert_or_assign(
            socket, SocketWatch{idOf(window), w->thread, writable, message, wParam, lParam});
    }
    // A thread that waits already takes the socket into its wait.
    notifyMessageChanged(t);
    return true;
}

bool cancelMessageWhenReady(int socket)
{
    WindowTable& t = table();
    std::lock_guard lock(t.mutex);
    return t.socketWatches.erase(socket) != 0;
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
        const bool watches = hasSocketWatches(t, thread);
        if (nextMessage(t, thread, message, false, !watches)) {
            return true;
        }
        if (end != WindowClockNever && clock->now() >= end) {
            // No wait in poll() follows: the sockets get their own look.
            return watches && nextMessage(t, thread, message, false);
        }
        const uint64_t deadline = std::min(end, nextTimerDue(t, thread));
        if (!watches) {
            static thread_local Doorbell bell;
            const WaitEntry<Doorbell*> entry(t, t.bellWaits, &bell);
            clock->waitUntil(bell, lock, deadline);
            continue;
        }
        // The sockets and the queue together, without a thread of their
        // own to wait for the sockets.
        static thread_local const PollWaker waker;
        std::vector<pollfd> polled = socketPollList(t, thread, {pollfd{waker.get(), POLLIN, 0}});
        int ready = 0;
        {
            const WaitEntry<int> entry(t, t.pollWaits, waker.get());
            lock.unlock();
            ready = ::poll(polled.data(), polled.size(), clock->pollTimeout(deadline));
            lock.lock();
        }
        if (ready > 0) {
            if (polled.front().revents != 0) {
                waker.drain();
                polled.front().revents = 0;
            }
            postReadySockets(t, polled);
        }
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
        dispatchTimerMessage(message);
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
    } else if (message == MessageEraseBackground) {
        return 1;
    }
    return 0;
}

intptr_t callWindowProcedure(WindowProcedure procedure, WindowHandle window, uint32_t message,
                             uintptr_t wParam, intptr_t lParam)
{
    return procedure != nullptr ? procedure(window, message, wParam, lParam)
                                : defaultWindowProcedure(window, message, wParam, lParam);
}

} // namespace Platform
