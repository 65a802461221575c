#include "platform/RunEnd.h"

#include "support/TestPipe.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <string>
#include <vector>

using Platform::RunEnd;
using ZsTest::TestPipe;

namespace {

struct EndCase {
    const char* name;
    bool stopped;
    // Bytes the browser sent that nobody has read, and whether it then
    // closed the channel.
    const char* unread;
    bool inputClosed;
    // The reader holds bytes it read ahead.
    bool readAhead;
    bool expected;
};

class RunEndCases : public ::testing::TestWithParam<EndCase> {};

TEST_P(RunEndCases, ComesWithTheStopOrAnInputWithNothingLeftButItsEnd)
{
    const EndCase& c = GetParam();
    TestPipe stop;
    TestPipe input;
    if (c.stopped) {
        stop.put("x");
    }
    input.put(c.unread);
    if (c.inputClosed) {
        input.closeWrite();
    }
    const bool readAhead = c.readAhead;
    const RunEnd end(stop.readEnd(), input.readEnd(), [readAhead] { return readAhead; });
    EXPECT_EQ(RunEnd::hasCome(), c.expected);

    // A poll over the entries wakes for the end, and for nothing else.
    std::vector<pollfd> entries = RunEnd::pollEntries();
    const int ready = ::poll(entries.data(), entries.size(), 0);
    EXPECT_EQ(ready > 0 && RunEnd::cameIn(entries), c.expected);
    if (!c.expected) {
        // An input that hung up behind bytes still to be read does not wake
        // the next poll again.
        EXPECT_EQ(::poll(entries.data(), entries.size(), 0), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, RunEndCases,
    ::testing::Values(EndCase{"Running", false, "", false, false, false},
                      EndCase{"UnreadInput", false, "frame", false, false, false},
                      EndCase{"Stopped", true, "", false, false, true},
                      EndCase{"StoppedWithUnreadInput", true, "frame", false, false, true},
                      EndCase{"ChannelClosed", false, "", true, false, true},
                      EndCase{"ClosedBehindUnreadInput", false, "frame", true, false, false},
                      EndCase{"ClosedBehindReadAheadInput", false, "", true, true, false},
                      EndCase{"StoppedAndClosed", true, "", true, false, true}),
    [](const ::testing::TestParamInfo<EndCase>& row) { return std::string(row.param.name); });

TEST(RunEnd, NeverComesWithoutOneAndOnlyWhileItLives)
{
    TestPipe stop;
    stop.put("x");
    EXPECT_FALSE(RunEnd::hasCome());
    EXPECT_TRUE(RunEnd::pollEntries().empty());
    {
        const RunEnd end(stop.readEnd(), -1);
        EXPECT_TRUE(RunEnd::hasCome());
        EXPECT_EQ(RunEnd::pollEntries().size(), 1u);
    }
    EXPECT_FALSE(RunEnd::hasCome());
}

} // namespace
