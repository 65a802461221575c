#include "platform/ChildProcess.h"

#include "platform/FileDescriptor.h"
#include "platform/RunEnd.h"

#include "support/ScopedEnvironment.h"
#include "support/StoreCertificateMaker.h"
#include "support/TestPaths.h"
#include "support/TestPipe.h"
#include "support/WaitingProgram.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include <fcntl.h>

using namespace Platform;
using ZsTest::ScopedEnvironment;
namespace fs = std::filesystem;

namespace {

const fs::perms kExecutable = fs::perms::owner_all;

TEST(ChildProcess, FindsExecutablesOnlyInAbsoluteFoldersOfPath)
{
    ZsTest::TempDir dir;
    ZsTest::writeTestFile(dir.path() / "zs-tool", "#!/bin/sh\n", kExecutable);
    ZsTest::writeTestFile(dir.path() / "zs-plain", "data", fs::perms::owner_read);
    fs::create_directory(dir.path() / "zs-folder");

    ScopedEnvironment path("PATH", "relative:" + dir.path().string());
    EXPECT_EQ(findExecutable("zs-tool"), (dir.path() / "zs-tool").string());
    EXPECT_EQ(findExecutable("zs-plain"), "");  // not executable
    EXPECT_EQ(findExecutable("zs-folder"), ""); // not a file
    EXPECT_EQ(findExecutable("zs-missing"), "");
    EXPECT_EQ(findExecutable("../zs-tool"), ""); // names only, no paths
}

TEST(ChildProcess, InputGoesInAndOutputComesBackWholeEvenBeyondPipeSizes)
{
    const std::string cat = findExecutable("cat");
    ASSERT_FALSE(cat.empty());
    std::string input;
    for (int i = 0; input.size() < 1024 * 1024; ++i) {
        input += std::to_string(i) + "\n";
    }
    const ChildProcessResult result = runChildProcess({cat}, input, true);
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, input);
}

TEST(ChildProcess, ArgumentsReachTheProgramLiterally)
{
    const std::string printf = findExecutable("printf");
    ASSERT_FALSE(printf.empty());
    const ChildProcessResult result =
        runChildProcess({printf, "%s|", "$(echo no)", "a b;c", "'q'"}, "", true);
    EXPECT_EQ(result.output, "$(echo no)|a b;c|'q'|");
}

TEST(ChildProcess, ReportsExitCodesAndProgramsThatCannotStart)
{
    const ChildProcessResult failed = runChildProcess({findExecutable("false")}, "", false);
    EXPECT_TRUE(failed.started);
    EXPECT_EQ(failed.exitCode, 1);

    ZsTest::TempDir dir;
    const ChildProcessResult missing =
        runChildProcess({(dir.path() / "nothing").string()}, "input", true);
    EXPECT_FALSE(missing.started);

    EXPECT_FALSE(runChildProcess({"cat"}, "", true).started); // no full path

    // A file without a #! line is no program; no shell reads it instead.
    const fs::path text = dir.path() / "text";
    std::ofstream(text) << "echo started\n";
    fs::permissions(text, kExecutable);
    const ChildProcessResult script = runChildProcess({text.string()}, "", true);
    EXPECT_FALSE(script.started) << script.output;
}

TEST(ChildProcess, AProgramStartsWithOnlyTheStandardDescriptors)
{
    // Open without close-on-exec, as a library might.
    const FileDescriptor open(::open("/dev/null", O_RDONLY));
    ASSERT_TRUE(open.valid());
    const std::string probe =
        "test -e /proc/$$/fd/" + std::to_string(open.get()) + " && echo inherited || echo closed";
    ChildProcess program({"/bin/sh", "-c", probe}, ChildProcess::Options{"/dev/null"});
    program.closeInput();
    const auto deadline = ChildProcess::Clock::now() + std::chrono::seconds(30);
    while (program.readMore(deadline)) {
    }
    EXPECT_EQ(program.pending(), "closed\n");
    EXPECT_TRUE(program.wait(deadline).isExitCode(0));
}

TEST(ChildProcess, AProgramThatIgnoresItsInputDoesNotEndOurs)
{
    // "true" exits without reading: writing the rest of the input meets a
    // closed pipe, which must not raise SIGPIPE in the test process.
    const ChildProcessResult result =
        runChildProcess({findExecutable("true")}, std::string(4 * 1024 * 1024, 'x'), false);
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 0);
}

TEST(ChildProcess, ADisplayIsNamedByXOrWayland)
{
    {
        ScopedEnvironment x("DISPLAY", std::nullopt);
        ScopedEnvironment wayland("WAYLAND_DISPLAY", std::nullopt);
        EXPECT_FALSE(hasDesktopDisplay());
    }
    {
        ScopedEnvironment x("DISPLAY", ":0");
        ScopedEnvironment wayland("WAYLAND_DISPLAY", std::nullopt);
        EXPECT_TRUE(hasDesktopDisplay());
    }
    {
        ScopedEnvironment x("DISPLAY", "");
        ScopedEnvironment wayland("WAYLAND_DISPLAY", "wayland-0");
        EXPECT_TRUE(hasDesktopDisplay());
    }
}

} // namespace

namespace {

TEST(ChildProcessScope, ACancelledScopeEndsTheProgramItsThreadWaitsFor)
{
    const std::string sleep = findExecutable("sleep");
    ASSERT_FALSE(sleep.empty());
    ChildProcessScope scope;
    ChildProcessResult result;
    std::thread runner([&] {
        const ChildProcessScope::Entered entered(scope);
        EXPECT_EQ(ChildProcessScope::current(), &scope);
        result = runChildProcess({sleep, "600"}, "", false);
    });
    scope.cancel();
    runner.join();
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, -1);
    EXPECT_EQ(ChildProcessScope::current(), nullptr);
}

TEST(ChildProcessScope, AProgramInAScopeThatIsNotCancelledRunsToItsEnd)
{
    const std::string cat = findExecutable("cat");
    ASSERT_FALSE(cat.empty());
    ChildProcessScope scope;
    const ChildProcessScope::Entered entered(scope);
    const ChildProcessResult result = runChildProcess({cat}, "as given", true);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "as given");
}

} // namespace

namespace {

// Far above what any of these runs takes when the program ends as it should.
constexpr std::chrono::seconds kWatchdog{60};

// Runs the program to its end on a thread of its own, as the host's main
// thread runs it while the test plays the rest of the process.
std::future<ChildProcessResult> startWatched(const ZsTest::WaitingProgram& program,
                                             std::string input)
{
    return std::async(std::launch::async, [&program, input = std::move(input)] {
        return runChildProcess({program.path().string()}, input, true);
    });
}

// The result; a program still running after the watchdog fails the test and
// is killed, which ends the run.
ChildProcessResult resultOf(std::future<ChildProcessResult>& running,
                            ZsTest::WaitingProgram& program)
{
    if (running.wait_for(kWatchdog) != std::future_status::ready) {
        ADD_FAILURE() << "the program still runs";
        program.stop();
    }
    return running.get();
}

// What happens while the program runs.
enum class Event {
    Stop,             // the stop descriptor becomes readable (a signal)
    InputEnd,         // the input closes with nothing in it
    InputBytes,       // bytes arrive on the input
    HangUpBehindInput // the input closes behind bytes nobody has read yet
};

struct RunEndCase {
    const char* name;
    bool runEnd; // a RunEnd over the pipes is installed
    Event event;
    bool ignoresSigterm;
    size_t fed; // bytes written to the program, which reads none of them
    bool cancelled;
};

void PrintTo(const RunEndCase& c, std::ostream* out)
{
    *out << c.name;
}

class ChildProcessAtRunEnd : public ::testing::TestWithParam<RunEndCase> {};

TEST_P(ChildProcessAtRunEnd, AProgramEndsWithTheRunAndOnlyWithIt)
{
    const RunEndCase& c = GetParam();
    ZsTest::TestPipe stop;
    ZsTest::TestPipe input;
    std::optional<RunEnd> end;
    if (c.runEnd) {
        end.emplace(stop.readEnd(), input.readEnd());
    }
    ZsTest::TempDir dir;
    ZsTest::WaitingProgram program(dir.path() / "helper", c.ignoresSigterm);
    std::future<ChildProcessResult> running = startWatched(program, std::string(c.fed, 'x'));
    const std::optional<pid_t> pid = program.awaitStart(kWatchdog);
    switch (c.event) {
    case Event::Stop:
        stop.put("x");
        break;
    case Event::InputEnd:
        input.closeWrite();
        break;
    case Event::InputBytes:
        input.put("frame");
        break;
    case Event::HangUpBehindInput:
        input.put("frame");
        input.closeWrite();
        break;
    }
    if (!c.cancelled) {
        program.letGo();
    }
    const ChildProcessResult result = resultOf(running, program);
    ASSERT_TRUE(pid.has_value());
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.cancelled, c.cancelled);
    EXPECT_EQ(result.exitCode, c.cancelled ? -1 : ZsTest::WaitingProgram::kLetGoExitCode);
    EXPECT_FALSE(program.isRunning(*pid));
}

INSTANTIATE_TEST_SUITE_P(
    Events, ChildProcessAtRunEnd,
    ::testing::Values(
        RunEndCase{"Stopped", true, Event::Stop, false, 0, true},
        RunEndCase{"InputEnded", true, Event::InputEnd, false, 0, true},
        RunEndCase{"InputArrived", true, Event::InputBytes, false, 0, false},
        RunEndCase{"InputHungUpBehindBytes", true, Event::HangUpBehindInput, false, 0, false},
        // Killed after the grace.
        RunEndCase{"StoppedIgnoringSigterm", true, Event::Stop, true, 0, true},
        // Still being fed: the pipe to it is full.
        RunEndCase{"StoppedWhileFed", true, Event::Stop, false, 1 << 20, true},
        RunEndCase{"StoppedWithoutRunEnd", false, Event::Stop, false, 0, false},
        RunEndCase{"InputEndedWithoutRunEnd", false, Event::InputEnd, false, 0, false}),
    [](const ::testing::TestParamInfo<RunEndCase>& row) { return std::string(row.param.name); });

TEST(ChildProcessAfterRunEnd, NoProgramStarts)
{
    ZsTest::TestPipe stop;
    stop.put("x");
    const RunEnd end(stop.readEnd(), -1);
    ZsTest::TempDir dir;
    ZsTest::WaitingProgram program(dir.path() / "helper", false);
    std::future<ChildProcessResult> running = startWatched(program, "");
    const ChildProcessResult result = resultOf(running, program);
    EXPECT_FALSE(result.started);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.exitCode, -1);
}

} // namespace
