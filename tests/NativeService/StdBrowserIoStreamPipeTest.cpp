// The stream on pipes: its read-ahead, and its writes to a browser that has
// gone.
#include "StdBrowserIoStream.h"

#include "ChannelTestSupport.h"

#include "Common/Objects/HeapObjectPtr.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace ZeroradaRudazazUdozar;
using namespace NativeServiceTest;
using SecurityApi::makeHeapObject;

// Frames that the browser wrote in one go are read one by one, also one
// longer than what the stream reads ahead, and each waiting frame counts as
// input even though the pipe itself is empty by then.
TEST(StdBrowserIoStream, FramesThatArriveTogetherAreEachInput)
{
    const std::vector<std::string> texts = {"{\"a\":1}", std::string(40000, 'b'), "c",
                                            std::string(16380, 'd'), "e"};
    std::string all;
    for (const std::string& text : texts) {
        all += frameOf(text);
    }
    Pipe pipe;
    const auto stream = makeHeapObject<StdBrowserIoStream>(pipe.readEnd, -1);
    EXPECT_FALSE(stream->waitForInput(0));
    std::thread writer([&] {
        size_t done = 0;
        while (done < all.size()) {
            const ssize_t n = ::write(pipe.writeEnd, all.data() + done, all.size() - done);
            ASSERT_GT(n, 0);
            done += static_cast<size_t>(n);
        }
    });
    for (const std::string& text : texts) {
        EXPECT_TRUE(stream->waitForInput(10000));
        EXPECT_EQ(stream->read(), text);
    }
    writer.join();
    EXPECT_FALSE(stream->waitForInput(0));
    pipe.closeWrite();
    EXPECT_TRUE(stream->waitForInput(0));
}

// A write to a browser that has gone neither kills nor raises, whether
// SIGPIPE is at its default (the stream guards each write) or ignored, as
// the native host has it (no guard): the signal is not left pending and the
// thread's mask stays as it was.
TEST(StdBrowserIoStream, AClosedBrowserPipeNeitherKillsNorRaisesOnWrite)
{
    for (const auto disposition : {SIG_DFL, SIG_IGN}) {
        struct sigaction previous {};
        struct sigaction chosen {};
        chosen.sa_handler = disposition;
        ASSERT_EQ(sigaction(SIGPIPE, &chosen, &previous), 0);
        sigset_t maskBefore;
        pthread_sigmask(SIG_SETMASK, nullptr, &maskBefore);

        Pipe pipe;
        pipe.closeRead();
        const auto stream = makeHeapObject<StdBrowserIoStream>(-1, pipe.writeEnd);
        EXPECT_NO_THROW(stream->write("{\"eventName\":\"guiSetup\"}"));
        EXPECT_NO_THROW(stream->write(std::string(200000, 'x')));

        sigset_t pending;
        sigpending(&pending);
        EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
        sigset_t maskAfter;
        pthread_sigmask(SIG_SETMASK, nullptr, &maskAfter);
        EXPECT_EQ(sigismember(&maskAfter, SIGPIPE), sigismember(&maskBefore, SIGPIPE));
        sigaction(SIGPIPE, &previous, nullptr);
    }
}
