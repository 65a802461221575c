/*
 * Checks the length-prefixed framing of StdBrowserIoStream on memory files and pipes: accepted
 * frames come back unchanged, bad lengths, end of input and read errors fail with an exact text,
 * and written bytes match the expected frames. Simple tests lay out the input first and read it in
 * the same thread. The signal and non-blocking tests block the test's own thread in read() while a
 * helper thread watches it through /proc and then signals it or writes. Plain locals set by the
 * helper are looked at only after join(), which makes them visible to the test thread.
 */
#include "StdBrowserIoStream.h"

#include "ChannelTestSupport.h"

#include "Common/Objects/HeapObjectPtr.h"

#include "platform/TerminationSignals.h"

#include <cstdlib>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <initializer_list>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace ZeroradaRudazazUdozar;
using namespace NativeServiceTest;
using SecurityApi::makeHeapObject;

namespace {

const std::string kPrefix = "Browser communication failed. ";

// Stops at end of file or on an error. On a pipe the end comes only when the write end is closed,
// so a caller must close it before joining a thread that runs this.
std::string readAllFrom(int fd)
{
    std::string all;
    char block[4096];
    ssize_t got = 0;
    while ((got = ::read(fd, block, sizeof block)) > 0) {
        all.append(block, static_cast<size_t>(got));
    }
    return all;
}

// Waits until the thread is blocked in one of the given system calls on
// the descriptor, as the kernel shows it in /proc; false after ten seconds.
bool waitUntilBlockedIn(pid_t thread, std::initializer_list<long> calls, int fd)
{
    const std::string path = "/proc/self/task/" + std::to_string(thread) + "/syscall";
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < giveUp) {
        std::ifstream file(path);
        long number = -1;
        std::string firstArgument;
        // For a thread that is running, the file holds a word instead of a number. The failed
        // extraction then sets number to 0, which is SYS_read on x86-64, and leaves firstArgument
        // empty; the check for an empty argument below keeps that from passing as a blocked read.
        // If the file cannot be opened, number stays -1 and matches no call.
        file >> number >> firstArgument;
        for (long call : calls) {
            if (number != call) {
                continue;
            }
            // poll's first argument is the descriptor array, not the fd.
            // The line can be caught half-written while the thread changes
            // state; an unreadable argument just means "look again".
            if (call != SYS_read ||
                (!firstArgument.empty() && std::strtol(firstArgument.c_str(), nullptr, 16) == fd)) {
                return true;
            }
        }
        std::this_thread::yield();
    }
    return false;
}

// Shared by the handler, which interrupts the reading thread, and the helper thread that waits for
// it, hence atomic. It outlives a single test, so a test sets it to 0 before use.
std::atomic<int> signalsHandled{0};
extern "C" void countSignal(int)
{
    signalsHandled.fetch_add(1);
}

} // namespace

TEST(StdBrowserIoStream, ReadsFramesUpToTheLimitUnchanged)
{
    // The length is given because the text starts with a zero byte, at which a plain C string
    // would end and leave nothing.
    const std::string binary("\x00\xff\x80\"\\\n", 6);
    for (const std::string& text : {std::string("x"), binary, std::string(1048576, 'a')}) {
        // The second frame shows that the first read took exactly its own bytes: one byte too many
        // or too few would garble the next length. 1048576 is the longest text accepted; one byte
        // more is refused in the next test.
        MemoryFile input(frameOf(text) + frameOf("next"));
        const auto stream = makeHeapObject<StdBrowserIoStream>(input.fd(), -1);
        EXPECT_EQ(stream->read(), text);
        EXPECT_EQ(stream->read(), "next");
    }
}

TEST(StdBrowserIoStream, RefusesEmptyAndOverlongFrames)
{
    // The whole message is compared, so the wording is part of the contract. 0xFFFFFFFF must be
    // reported as 4294967295: a length held as a signed number would show as -1 and could slip
    // past the upper limit.
    const struct {
        uint32_t length;
        std::string message;
    } cases[] = {
        {0, kPrefix + "Empty message received"},
        {1048577, kPrefix + "Message to long: 1048577 byte"},
        {0xFFFFFFFF, kPrefix + "Message to long: 4294967295 byte"},
    };
    for (const auto& c : cases) {
        // The text after the prefix is never read, however long.
        std::string frame = lengthPrefix(c.length);
        // Some bytes do follow the prefix, so an empty frame is refused for its length and not
        // because the input ended.
        frame.append(16, 'a');
        MemoryFile input(frame);
        const auto stream = makeHeapObject<StdBrowserIoStream>(input.fd(), -1);
        EXPECT_EQ(failureOf([&] { stream->read(); }), c.message) << c.length;
    }
}

TEST(StdBrowserIoStream, EndOfInputAnywhereIsADisconnect)
{
    const std::string eof = kPrefix + "Browser disconnected (EOF)";
    // The input ends before the prefix, after 2 of its 4 bytes, after 3 of 10 promised text bytes,
    // and right after the prefix.
    for (const std::string& input :
         {std::string(), std::string("\x05\x00", 2), lengthPrefix(10) + "abc", lengthPrefix(10)}) {
        MemoryFile file(input);
        const auto stream = makeHeapObject<StdBrowserIoStream>(file.fd(), -1);
        EXPECT_EQ(failureOf([&] { stream->read(); }), eof) << input.size();
    }
    // A complete last frame is still delivered; the end is reported by the read after it.
    MemoryFile file(frameOf("{}"));
    const auto stream = makeHeapObject<StdBrowserIoStream>(file.fd(), -1);
    EXPECT_EQ(stream->read(), "{}");
    EXPECT_EQ(failureOf([&] { stream->read(); }), eof);
}

TEST(StdBrowserIoStream, AFailedReadIsAnIoError)
{
    Pipe pipe;
    // Reading the write end of a pipe fails with EBADF.
    const auto stream = makeHeapObject<StdBrowserIoStream>(pipe.writeEnd, -1);
    EXPECT_EQ(failureOf([&] { stream->read(); }), kPrefix + "IO error while reading message");
}

TEST(StdBrowserIoStream, WritesLittleEndianFramesWithoutLimit)
{
    MemoryFile output;
    const auto stream = makeHeapObject<StdBrowserIoStream>(-1, output.fd());
    // One byte longer than what read() accepts: the limit holds for input only.
    const std::string big(1048577, 'b');
    stream->write("abc");
    stream->write(std::string(300, '\xe4'));
    stream->write(big);
    // Lengths go out lowest byte first: 300 is 0x12C, so 2c 01 00 00, and 1048577 is 0x100001, so
    // 01 00 10 00. The explicit sizes keep the zero bytes in the literals.
    EXPECT_EQ(output.content(), std::string("\x03\x00\x00\x00"
                                            "abc",
                                            7) +
                                    std::string("\x2c\x01\x00\x00", 4) + std::string(300, '\xe4') +
                                    std::string("\x01\x00\x10\x00", 4) + big);
}

TEST(StdBrowserIoStream, WritesLargeFramesThroughAPipeWhole)
{
    Pipe pipe;
    // 3 MiB is more than a Linux pipe holds by default, so the write blocks until the other side
    // drains it. The reader thread must therefore run before write() is called.
    const std::string text(3 << 20, 'q');
    std::string received;
    std::thread reader([&] { received = readAllFrom(pipe.readEnd); });
    {
        const auto stream = makeHeapObject<StdBrowserIoStream>(-1, pipe.writeEnd);
        stream->write(text);
    }
    pipe.closeWrite();
    reader.join();
    EXPECT_EQ(received, frameOf(text));
}

TEST(StdBrowserIoStream, AReadInterruptedByASignalGoesOn)
{
    struct sigaction previous {};
    struct sigaction counting {};
    counting.sa_handler = countSignal;
    counting.sa_flags = 0; // no SA_RESTART: the blocked read returns EINTR
    sigemptyset(&counting.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &counting, &previous), 0);
    signalsHandled = 0;

    Pipe pipe;
    // Taken here because this thread does the reading; inside the helper the call would give the
    // helper's own id.
    const pid_t reader = static_cast<pid_t>(::syscall(SYS_gettid));
    bool sawBlockedRead = false;
    std::thread helper([&] {
        sawBlockedRead = waitUntilBlockedIn(reader, {SYS_read}, pipe.readEnd);
        ::syscall(SYS_tgkill, ::getpid(), reader, SIGUSR1);
        // The frame is held back until the handler has run. Written earlier, it could end the read
        // before the signal interrupts it, and the test would prove nothing.
        while (signalsHandled.load() == 0) {
            std::this_thread::yield();
        }
        const std::string frame = frameOf("{\"eventName\":\"stopPlugin\"}");
        EXPECT_EQ(::write(pipe.writeEnd, frame.data(), frame.size()),
                  static_cast<ssize_t>(frame.size()));
    });
    const auto stream = makeHeapObject<StdBrowserIoStream>(pipe.readEnd, -1);
    std::string text;
    EXPECT_NO_THROW(text = stream->read());
    helper.join();
    // Put back only after the join, when the signal has been handled: the default action of
    // SIGUSR1 ends the process.
    sigaction(SIGUSR1, &previous, nullptr);

    EXPECT_TRUE(sawBlockedRead);
    EXPECT_EQ(signalsHandled.load(), 1);
    EXPECT_EQ(text, "{\"eventName\":\"stopPlugin\"}");
}

TEST(StdBrowserIoStream, ATerminationSignalEndsTheInputAndDropsTheOutput)
{
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        // Made anew in each round and before the stream that gets its descriptor, so it outlives
        // the stream and gives the signal actions back at the end of the round.
        const Platform::TerminationSignals signals;
        Pipe input;
        Pipe output;
        ::fcntl(output.readEnd, F_SETFL, ::fcntl(output.readEnd, F_GETFL) | O_NONBLOCK);
        const auto stream = makeHeapObject<StdBrowserIoStream>(input.readEnd, output.writeEnd,
                                                               signals.descriptor());
        const pid_t reader = static_cast<pid_t>(::syscall(SYS_gettid));
        bool sawWait = false;
        std::mutex mutex;
        std::condition_variable readOver;
        bool readEnded = false;
        bool watchdogFired = false;
        std::thread helper([&] {
            sawWait = waitUntilBlockedIn(reader, {SYS_poll, SYS_ppoll}, input.readEnd);
            ::kill(::getpid(), signal);
            // A read that the signal does not end would wait for ever: after
            // a time far above the signal's way a frame ends it instead, and
            // the test fails rather than hangs.
            std::unique_lock<std::mutex> lock(mutex);
            // The condition is checked under the lock, so a read that ended before this wait began
            // is not missed and a spurious wake-up does not count as the end.
            if (!readOver.wait_for(lock, std::chrono::seconds(20), [&] { return readEnded; })) {
                watchdogFired = true;
                const std::string frame = frameOf("{\"eventName\":\"watchdog\"}");
                EXPECT_EQ(::write(input.writeEnd, frame.data(), frame.size()),
                          static_cast<ssize_t>(frame.size()));
            }
        });
        const std::string failure = failureOf([&] { stream->read(); });
        {
            const std::lock_guard<std::mutex> lock(mutex);
            readEnded = true;
        }
        readOver.notify_one();
        helper.join();
        EXPECT_TRUE(sawWait);
        ASSERT_FALSE(watchdogFired) << "the signal did not end the read";
        EXPECT_EQ(failure, kPrefix + "Stopped by signal " + std::to_string(signal));

        // Input that comes after the signal is not read any more, and what
        // the host still says goes nowhere, as to a browser that has gone.
        const std::string frame = frameOf("{\"eventName\":\"stopPlugin\"}");
        ASSERT_EQ(::write(input.writeEnd, frame.data(), frame.size()),
                  static_cast<ssize_t>(frame.size()));
        // A stopped stream counts as having input, so a caller that waits first goes on to read()
        // and learns of the stop there.
        EXPECT_TRUE(stream->waitForInput(0));
        EXPECT_EQ(failureOf([&] { stream->read(); }),
                  kPrefix + "Stopped by signal " + std::to_string(signal));
        stream->write("{}");
        char byte = 0;
        // The read end is non-blocking and the write end still open, so -1 means that the pipe is
        // empty. A dropped write leaves no byte behind.
        EXPECT_EQ(::read(output.readEnd, &byte, 1), -1);
    }
    // The actions the signals had before are back.
    struct sigaction current {};
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &current), 0);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}

// On an empty non-blocking pipe a plain read fails at once with EAGAIN, which must not surface as
// an IO error. The helper writes only after it has seen the thread in poll, so the stream has met
// the empty pipe first.
TEST(StdBrowserIoStream, ANonBlockingInputIsWaitedFor)
{
    Pipe pipe;
    ::fcntl(pipe.readEnd, F_SETFL, ::fcntl(pipe.readEnd, F_GETFL) | O_NONBLOCK);
    const pid_t reader = static_cast<pid_t>(::syscall(SYS_gettid));
    bool sawWait = false;
    std::thread helper([&] {
        sawWait = waitUntilBlockedIn(reader, {SYS_poll, SYS_ppoll}, pipe.readEnd);
        const std::string frame = frameOf("{}");
        EXPECT_EQ(::write(pipe.writeEnd, frame.data(), frame.size()),
                  static_cast<ssize_t>(frame.size()));
    });
    const auto stream = makeHeapObject<StdBrowserIoStream>(pipe.readEnd, -1);
    std::string text;
    EXPECT_NO_THROW(text = stream->read());
    helper.join();
    EXPECT_TRUE(sawWait);
    EXPECT_EQ(text, "{}");
}
