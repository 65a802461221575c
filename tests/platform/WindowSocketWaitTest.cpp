/*
 * Checks that a watched socket turns into a window message, both when the queue is polled and when
 * the thread sleeps in waitMessage. A watch is set for one window and one descriptor and ends when
 * it posts, is cancelled or loses its window. The tests make the socket readable by writing to the
 * other end of a pair and never read the byte, so the socket stays ready for later watches. The
 * wait test needs a second thread, which must not act before the first one sleeps.
 */
#include "platform/WindowSystem.h"
#include "support/ThreadState.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

using namespace Platform;

namespace {

constexpr uint32_t kSocketMessage = MessageUser + 7;

intptr_t quietProcedure(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    return defaultWindowProcedure(window, message, wParam, lParam);
}

class SocketPair {
public:
    // EXPECT is used because the fatal ASSERT macros return from the function, which a constructor
    // does not allow.
    SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends_), 0); }
    SocketPair(const SocketPair&) = delete;
    SocketPair& operator=(const SocketPair&) = delete;
    ~SocketPair()
    {
        // The watch has to go before the descriptor is closed: the system may hand the same number
        // to the next pair, and an old watch would then refer to the wrong socket.
        cancelMessageWhenReady(ends_[0]);
        ::close(ends_[0]);
        ::close(ends_[1]);
    }

    int watched() const { return ends_[0]; }
    // A failed ASSERT returns from this function only; the calling test carries on.
    void send() const { ASSERT_EQ(::write(ends_[1], "x", 1), 1); }

private:
    int ends_[2] = {-1, -1};
};

// Whether the thread sleeps in the kernel, as it does inside a wait.
class WindowSocketWait : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerWindowClass(WindowClass{u"zs-socket-window", quietProcedure, true});
        window_ = createWindow(u"zs-socket-window", u"", WindowStylePopup, 0, 0, 10, 10, nullptr);
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override
    {
        destroyWindow(window_);
        WindowMessage message;
        while (peekMessage(message, true)) {
        }
    }

    WindowHandle window_ = nullptr;
};

} // namespace

TEST_F(WindowSocketWait, AReadySocketPostsItsMessageOnce)
{
    SocketPair pair;
    ASSERT_TRUE(postMessageWhenReady(window_, pair.watched(), false, kSocketMessage, 5, 6));
    WindowMessage message;
    EXPECT_FALSE(peekMessage(message, true)) << "nothing to read yet";
    pair.send();
    ASSERT_TRUE(peekMessage(message, true));
    EXPECT_EQ(message.window, window_);
    EXPECT_EQ(message.message, kSocketMessage);
    EXPECT_EQ(message.wParam, 5u);
    EXPECT_EQ(message.lParam, 6);
    EXPECT_FALSE(peekMessage(message, true)) << "still readable, but posted once";
    EXPECT_FALSE(cancelMessageWhenReady(pair.watched())) << "the watch ended with its message";

    // Watching again posts again; a socket that can be written to is ready
    // for a watch for writing at once.
    ASSERT_TRUE(postMessageWhenReady(window_, pair.watched(), false, kSocketMessage, 7, 0));
    // No new byte was sent: the one from before is still unread, so the new watch is ready at
    // once.
    ASSERT_TRUE(peekMessage(message, true));
    EXPECT_EQ(message.wParam, 7u);
    ASSERT_TRUE(postMessageWhenReady(window_, pair.watched(), true, kSocketMessage, 8, 0));
    ASSERT_TRUE(peekMessage(message, true));
    EXPECT_EQ(message.wParam, 8u);
}

TEST_F(WindowSocketWait, ACancelledWatchOrAnEndedWindowPostsNothing)
{
    SocketPair pair;
    ASSERT_TRUE(postMessageWhenReady(window_, pair.watched(), false, kSocketMessage, 0, 0));
    EXPECT_TRUE(cancelMessageWhenReady(pair.watched()));
    // The data arrives after the cancel, so a watch that had survived would post now.
    pair.send();
    WindowMessage message;
    EXPECT_FALSE(peekMessage(message, true));

    const WindowHandle other =
        createWindow(u"zs-socket-window", u"", WindowStylePopup, 0, 0, 10, 10, nullptr);
    // The socket is already readable here, so the empty queue below shows that the watch ended
    // with its window, not that there was nothing to report.
    ASSERT_TRUE(postMessageWhenReady(other, pair.watched(), false, kSocketMessage, 0, 0));
    destroyWindow(other);
    EXPECT_FALSE(peekMessage(message, true));
    EXPECT_FALSE(cancelMessageWhenReady(pair.watched()));

    // A destroyed window and a negative descriptor are both refused when the watch is set, so no
    // watch is left to cancel.
    EXPECT_FALSE(postMessageWhenReady(other, pair.watched(), false, kSocketMessage, 0, 0));
    EXPECT_FALSE(postMessageWhenReady(window_, -1, false, kSocketMessage, 0, 0));
}

// A thread that waits for messages while it watches a socket wakes for
// the socket, for a message another thread posts and for its time-out.
TEST_F(WindowSocketWait, AWaitEndsForTheSocketAPostedMessageOrTheTimeOut)
{
    enum class Wake { Socket, Post, TimeOut };
    for (const Wake wake : {Wake::Socket, Wake::Post, Wake::TimeOut}) {
        SocketPair pair;
        ASSERT_TRUE(postMessageWhenReady(window_, pair.watched(), false, kSocketMessage, 1, 0));
        // Taken on the thread that is going to wait, before the helper starts, so the helper
        // watches this thread and not itself.
        const auto waiter = static_cast<pid_t>(::syscall(SYS_gettid));
        // Lets the helper leave its loop if the wait returns before it was ever seen asleep;
        // otherwise the join below could hang.
        std::atomic<bool> woken{false};
        std::thread other;
        if (wake != Wake::TimeOut) {
            other = std::thread([&] {
                // Only once the wait sleeps: it must be woken, not find it.
                while (!ZsTest::threadSleeps(waiter) && !woken) {
                    std::this_thread::yield();
                }
                if (wake == Wake::Socket) {
                    pair.send();
                } else {
                    postMessage(window_, MessageUser + 8, 2, 0);
                }
            });
        }
        // Without its wake the wait would never end.
        const bool gotOne = waitMessage(wake == Wake::TimeOut ? 30 : WaitInfinite);
        // Must be set before the join, as the helper may still be spinning on it.
        woken = true;
        if (other.joinable()) {
            other.join();
        }
        WindowMessage message;
        if (wake == Wake::TimeOut) {
            EXPECT_FALSE(gotOne);
            EXPECT_FALSE(peekMessage(message, true));
            // The socket was never written to in this round, so its watch is still open; the
            // destructor of pair cancels it before the next round.
            continue;
        }
        ASSERT_TRUE(gotOne) << static_cast<int>(wake);
        ASSERT_TRUE(peekMessage(message, true));
        EXPECT_EQ(message.message, wake == Wake::Socket ? kSocketMessage : MessageUser + 8);
        // The watch carries 1 and the posted message 2, so the value also tells which of the two
        // ended the wait.
        EXPECT_EQ(message.wParam, wake == Wake::Socket ? 1u : 2u);
    }
}

// A socket that is ready before the wait begins ends it at once, also a wait
// that may not sleep at all, and its message comes first.
TEST_F(WindowSocketWait, AWaitFindsASocketThatWasReadyBeforeIt)
{
    // Zero may not sleep at all, and the infinite wait would hang if readiness were noticed only
    // as a change during the sleep.
    for (const uint32_t timeout : {0u, 60000u, WaitInfinite}) {
        SocketPair pair;
        ASSERT_TRUE(postMessageWhenReady(window_, pair.watched(), false, kSocketMessage, 3, 0));
        pair.send();
        EXPECT_TRUE(waitMessage(timeout)) << timeout;
        WindowMessage message;
        ASSERT_TRUE(peekMessage(message, true)) << timeout;
        EXPECT_EQ(message.message, kSocketMessage);
        EXPECT_EQ(message.wParam, 3u);
        EXPECT_FALSE(peekMessage(message, true));
    }
}
