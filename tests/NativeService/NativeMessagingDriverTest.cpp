// The native-messaging driver against real programs: nmecho (the host's
// channel behind pipes), small shell scripts that break the protocol, and
// the nmdriver program itself.
#include "nmdriver/NativeMessagingDriver.h"

#include "ChannelTestSupport.h"

#include "support/ExceptionMessage.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include <sys/wait.h>

using namespace ZsTools;
using NativeServiceTest::lengthPrefix;
using ZsTest::messageOf;

namespace {

// The program paths are macros that the build must define as string literals. kPrefix is the
// common start of the channel's failure texts, both in the echoFailure event and on the program's
// standard error.
const std::string kEcho = ZS_NMECHO_PROGRAM;
const std::string kDriver = ZS_NMDRIVER_PROGRAM;
const std::string kPrefix = "Browser communication failed. ";

// Without data the key is still there, with the value null: event("late") gives
// {"eventData":null,"eventName":"late"}.
Json::Value event(const std::string& name, Json::Value data = Json::Value())
{
    Json::Value message(Json::objectValue);
    message["eventName"] = name;
    message["eventData"] = std::move(data);
    return message;
}

NativeMessagingDriver::Options withTimeout(int milliseconds)
{
    NativeMessagingDriver::Options options;
    options.timeout = std::chrono::milliseconds(milliseconds);
    return options;
}

// True once the process is reaped: it is no child of ours any more.
bool isReaped(pid_t pid)
{
    int status = 0;
    // With WNOHANG a running child gives 0 and one that has ended but was not collected gives its
    // pid, so both count as not reaped. In the second case this very call collects the child, so a
    // later call would answer true.
    return ::waitpid(pid, &status, WNOHANG) < 0 && errno == ECHILD;
}

std::string failureText(const ReceivedMessage& message)
{
    // The check does not stop the function, so the message is read even from an event of another
    // name. The cut keeps an answer of megabytes out of the test log.
    EXPECT_EQ(message.value["eventName"], "echoFailure") << message.text.substr(0, 200);
    return message.value["eventData"]["message"].asString();
}

} // namespace

TEST(NativeMessagingDriver, ExchangesMessagesWithAProgramUntilItsInputEnds)
{
    ZsTest::TempDir dir;
    NativeMessagingDriver::Options options;
    options.stderrPath = (dir.path() / "stderr.txt").string();
    NativeMessagingDriver driver({kEcho}, options);

    // The "e" after the sharp s is written \x65 because a hex escape swallows all hex digits that
    // follow it: "\x9fe" would be one escape, not two characters.
    const Json::Value hello = event("hello", "Gr\xc3\xbc\xc3\x9f\x65 \xe2\x82\xac");
    driver.send(hello);
    const ReceivedMessage answer = driver.receiveMessage();
    EXPECT_EQ(answer.value, hello);
    EXPECT_EQ(answer.text,
              "{\"eventData\":\"Gr\xc3\xbc\xc3\x9f\x65 \xe2\x82\xac\",\"eventName\":\"hello\"}");
    EXPECT_EQ(answer.frames.size(), 1u);

    // The end of input makes the host send one last failure event and then end. The event has to
    // be read first; after it, receive() returns nothing and the exit code is 0.
    driver.closeInput();
    EXPECT_EQ(failureText(driver.receiveMessage()), kPrefix + "Browser disconnected (EOF)");
    EXPECT_FALSE(driver.receive().has_value());
    EXPECT_TRUE(driver.waitForExit().isExitCode(0));

    // Read after waitForExit(), when the program can no longer add to the file.
    EXPECT_EQ(ZsTest::readTestFile(options.stderrPath),
              "nmecho: " + kPrefix + "Browser disconnected (EOF)\n");
}

TEST(NativeMessagingDriver, CarriesAMultiMegabyteEventInChunksBothWays)
{
    NativeMessagingDriver driver({kEcho});
    std::string data;
    // One round adds 17 bytes, so the loop stops at 5,000,006. The JSON around the data adds 37
    // bytes, 5,000,043 in all: five pieces of 999,999 bytes and a sixth of 48. The third and the
    // fifth cut fall inside a euro sign. On the way back, pieces of at most 819,200 bytes make
    // seven frames.
    while (data.size() < 5'000'000) {
        data += "Stra\xc3\x9f\x65 \xe2\x82\xac \xf0\x9f\x98\x80 ";
    }
    const Json::Value big = event("upload", data);

    // Pieces of 999,999 bytes: the driver cuts inside characters, as the
    // host must cope with.
    EXPECT_EQ(driver.sendChunked(big, 999'999), 6u);
    const ReceivedMessage answer = driver.receiveMessage();
    EXPECT_EQ(answer.value, big);
    EXPECT_EQ(answer.text, toCompactJson(big));
    // The host's pieces end at character boundaries: every frame passed
    // the driver's UTF-8 check.
    EXPECT_EQ(answer.frames.size(), 7u);
    for (const std::string& frame : answer.frames) {
        EXPECT_LE(parseStrictJson(frame)["content"].asString().size(), 819200u);
    }

    // echoExit ends the program with the event's data as exit code, so no closeInput() is needed
    // here.
    driver.send(event("echoExit", 0));
    EXPECT_TRUE(driver.waitForExit().isExitCode(0));
}

TEST(NativeMessagingDriver, ChannelFailuresOfTheProgramArriveWithTheirTexts)
{
    // closeInput is set where the host has too few bytes to decide and would go on waiting: a body
    // of 4 bytes out of 10, or half of the four-byte length. The other cases fail on what was
    // sent; 1048577 is one byte over the limit and is refused from the length alone.
    const struct {
        std::string bytes;
        bool closeInput;
        std::string message;
    } cases[] = {
        {lengthPrefix(1048577), false, kPrefix + "Message to long: 1048577 byte"},
        {lengthPrefix(0), false, kPrefix + "Empty message received"},
        {lengthPrefix(10) + "{\"a\"", true, kPrefix + "Browser disconnected (EOF)"},
        {std::string("\x01\x00", 2), true, kPrefix + "Browser disconnected (EOF)"},
        {lengthPrefix(3) + "{\"a", false, kPrefix + "Parse error"},
    };
    NativeMessagingDriver::Options quiet;
    quiet.stderrPath = "/dev/null";
    for (const auto& c : cases) {
        // A new program for each case, because the host ends after a channel failure.
        NativeMessagingDriver driver({kEcho}, quiet);
        driver.sendBytes(c.bytes);
        if (c.closeInput) {
            driver.closeInput();
        }
        EXPECT_EQ(failureText(driver.receiveMessage()), c.message);
        EXPECT_TRUE(driver.waitForExit().isExitCode(0));
    }

    // The longest frame the host accepts comes back (in chunks).
    NativeMessagingDriver driver({kEcho}, quiet);
    // The two quotes and 1048574 letters make 1048576 bytes, exactly the limit. At no more than
    // 819,200 bytes a piece the answer needs two frames.
    const std::string text = "\"" + std::string(1048574, 'z') + "\"";
    driver.sendFrame(text);
    const ReceivedMessage answer = driver.receiveMessage();
    EXPECT_EQ(answer.text, text);
    EXPECT_EQ(answer.frames.size(), 2u);
}

TEST(NativeMessagingDriver, ReportsTheExitCode)
{
    NativeMessagingDriver driver({kEcho});
    driver.send(event("echoExit", 3));
    const ExitStatus status = driver.waitForExit();
    EXPECT_TRUE(status.isExitCode(3));
    EXPECT_EQ(status.describe(), "exit code 3");
    EXPECT_FALSE(driver.receive().has_value());

    // Writing to the ended program raises, and does not end the driver.
    EXPECT_THROW(driver.send(event("late")), InputClosedError);
}

TEST(NativeMessagingDriver, TimesOutAndKillsAProgramThatHangs)
{
    pid_t pid = 0;
    {
        // The short time-out keeps the test quick, since both waits below are meant to run out.
        // echoIgnore makes the program neither answer nor end.
        NativeMessagingDriver driver({kEcho}, withTimeout(200));
        pid = driver.pid();
        driver.send(event("echoIgnore"));
        EXPECT_EQ(messageOf<DriverError>([&] { driver.receive(); }),
                  "time-out waiting for the program's output");
        EXPECT_EQ(messageOf<DriverError>([&] { driver.waitForExit(); }),
                  "time-out waiting for the program to end");
        // A time-out by itself leaves the program running; it is the driver's destructor, at the
        // end of this block, that kills and reaps it. The pid is kept outside the block for the
        // check after that.
        EXPECT_FALSE(isReaped(pid));
    }
    EXPECT_TRUE(isReaped(pid));
}

TEST(NativeMessagingDriver, KillsAndReapsItsProgramInEveryOutcome)
{
    pid_t pid = 0;
    // The exception unwinds the stack past the driver, as a failing test would, so its destructor
    // has to do the cleaning up.
    try {
        NativeMessagingDriver driver({kEcho});
        pid = driver.pid();
        throw std::runtime_error("a failing test");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(isReaped(pid));

    NativeMessagingDriver driver({kEcho});
    pid = driver.pid();
    // kill() collects the child itself: the process is reaped while the driver still exists, and
    // the destructor later meets a program that is already gone.
    const ExitStatus status = driver.process().kill();
    EXPECT_EQ(status.signal, SIGKILL);
    EXPECT_EQ(status.describe(), "signal 9 (Killed)");
    EXPECT_TRUE(isReaped(pid));
}

TEST(NativeMessagingDriver, RefusesWhatABrowserWouldRefuse)
{
    // The scripts print the four length bytes in octal, lowest first: \377\377\017\000 is
    // 0x0FFFFF, or 1048575, and \105 is 69, the size of the chunk that follows it. The last script
    // sends a good frame, [], before the bad one, so its error comes from the second receive().
    const struct {
        std::string script;
        std::string error;
    } cases[] = {
        {"printf '\\377\\377\\017\\000'",
         "a frame of 1048575 bytes, longer than the browser accepts"},
        {"printf '\\003\\000\\000\\000ab'", "the program's output ended inside a frame of 3 bytes"},
        {"printf '\\003\\000'", "the program's output ended inside a frame's length"},
        {"printf '\\003\\000\\000\\000\"\\377\"'", "a frame that is not valid UTF-8"},
        {"printf '\\003\\000\\000\\000{}x'", "not a JSON text"},
        {"printf "
         "'\\105\\000\\000\\000{\"transferMethod\":\"chunked\",\"msgNo\":1,\"lastChunk\":false,"
         "\"content\":\"\"}'",
         "the program's output ended inside chunked message 1"},
        {"printf '\\002\\000\\000\\000[]\\034\\000\\000\\000{\"transferMethod\":\"chunked\"}'",
         "a malformed chunk"},
    };
    NativeMessagingDriver::Options options = withTimeout(5000);
    // One byte less than the length that the first script announces.
    options.maximumFrameLength = 1048574;
    for (const auto& c : cases) {
        NativeMessagingDriver driver({"/bin/sh", "-c", c.script}, options);
        std::string error = messageOf<DriverError>([&] {
            // Reads on until the driver throws, because a script may send good messages before the
            // faulty one.
            while (driver.receive()) {
            }
        });
        // Compares just the start, since the driver's text may go on with details.
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.script;
    }
}

TEST(NativeMessagingDriver, CannotStartAMissingProgram)
{
    // The constructor itself reports the failed start, with the system's text for the error.
    EXPECT_EQ(messageOf<DriverError>([] { NativeMessagingDriver driver({"/nonexistent/host"}); }),
              "cannot start /nonexistent/host: No such file or directory");
}

TEST(NativeMessagingDriver, TheProgramDrivesAHostFromArguments)
{
    ZsTest::TempDir dir;
    const std::string events = (dir.path() / "events.txt").string();
    // The comment line, the empty line and the carriage return must not reach the host. The
    // unnamed stream is closed at the end of the statement, so the file is complete before the
    // program reads it.
    std::ofstream(events) << "# a script of two events\n\n{\"eventName\":\"one\"}\r\n"
                             "{\"eventName\":\"echoExit\",\"eventData\":0}\n";
    // The exit code is the driver program's own: 0 when the host ended as expected, 1 when its
    // code differs from the expected one, 2 for an event that is not JSON. With --expect-exit 3 a
    // host that ends with 3 therefore counts as success. In the second case the host's farewell
    // about the end of input is part of the output.
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
        std::string output;
    } cases[] = {
        {{"--events", events, kEcho}, 0, "{\"eventName\":\"one\"}\n"},
        {{"--event", "{\"eventName\":\"a\"}", "--frame", "/* c */ [1]", "--chunk-size", "8",
          "--event", "{\"eventName\":\"long enough to be chunked\"}", "--", kEcho},
         0,
         "{\"eventName\":\"a\"}\n[1]\n{\"eventName\":\"long enough to be chunked\"}\n"
         "{\"eventData\":{\"message\":\"" +
             kPrefix + "Browser disconnected (EOF)\"},\"eventName\":\"echoFailure\"}\n"},
        {{"--event", "{\"eventName\":\"echoExit\",\"eventData\":3}", "--expect-exit", "3", kEcho},
         0,
         ""},
        {{"--event", "{\"eventName\":\"echoExit\",\"eventData\":3}", kEcho}, 1, ""},
        {{"--event", "{not json", kEcho}, 2, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {kDriver, "--timeout", "20000"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        ChildProcess program(argv, ChildProcess::Options{"/dev/null"});
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        program.closeInput();
        // Reads until the output ends before waiting for the exit; a program blocked on a full
        // pipe would never end.
        while (program.readMore(deadline)) {
        }
        EXPECT_EQ(program.pending(), c.output);
        EXPECT_TRUE(program.wait(deadline).isExitCode(c.exitCode)) << c.arguments.front();
    }
}
