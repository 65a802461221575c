/*
 * Starts small shell scripts as services and checks that they are awaited, stopped and cleaned up.
 * The constructor returns once the readiness function accepts the output, and throws if the time
 * runs out or the service ends first. Stopping, by call or by the destructor, sends SIGTERM and,
 * after a timeout, SIGKILL. The tests then ask the system whether the process id still exists, so
 * a service that was killed but not reaped counts as a failure.
 */
#include "support/ServiceProcess.h"

#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <string>
#include <vector>

using ZsTest::ServiceProcess;

namespace {

// The services are small shell scripts; `exec` keeps the script's process
// id for the program that waits, so that the pid the fixture holds is the
// one that must end.
std::vector<std::string> script(const std::string& text, const std::vector<std::string>& args = {})
{
    // With "sh -c" the word after the script text becomes $0, so "service" fills that place and
    // the first extra argument arrives as $1.
    std::vector<std::string> argv = {"/bin/sh", "-c", text, "service"};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

// True while a process of that id exists, a zombie included.
bool exists(pid_t pid)
{
    // Signal 0 delivers nothing and only tests for the process. An error other than ESRCH, such as
    // a lack of permission, still means that it exists.
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

// A missing or unreadable number leaves a value that is not positive. The caller must check for
// that, since kill() takes 0 and -1 to mean groups of processes.
pid_t pidFromFile(const std::filesystem::path& file)
{
    std::ifstream in(file);
    pid_t pid = -1;
    in >> pid;
    return pid;
}

TEST(ServiceProcess, WaitsUntilReadyAndStopsTheServiceByItsPid)
{
    ZsTest::TempDir dir;
    const auto marker = dir.path() / "ready";
    // Each service takes a moment before it is ready, so the fixture has to
    // wait for it.
    const struct {
        const char* name;
        std::vector<std::string> argv;
        ServiceProcess::Readiness ready;
    } cases[] = {
        {"a line on its output",
         script("echo starting; sleep 0.2; echo 'listening on 4711'; exec sleep 600"),
         ServiceProcess::lineOnOutput("listening on 4711")},
        {"a file appearing", script("sleep 0.2; : > \"$1\"; exec sleep 600", {marker.string()}),
         ServiceProcess::pathExists(marker)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the inner block because it is needed after the destructor has stopped
        // the service.
        pid_t pid = -1;
        {
            ServiceProcess service(c.argv, c.ready);
            pid = service.pid();
            // The constructor has returned, so the condition must already hold without further
            // waiting.
            EXPECT_TRUE(c.ready(service.output()));
            EXPECT_TRUE(exists(pid));
        }
        EXPECT_FALSE(exists(pid));
    }
}

// A signal that the shell ignores stays ignored across exec, so in the second row sleep is deaf to
// SIGTERM as well and only SIGKILL ends it.
TEST(ServiceProcess, StopEndsAServiceWithSigtermAndOneThatIgnoresItWithSigkill)
{
    const struct {
        const char* name;
        std::string text;
        int signal;
    } cases[] = {
        {"ends on SIGTERM", "echo ready; exec sleep 600", SIGTERM},
        {"ignores SIGTERM", "trap '' TERM; echo ready; exec sleep 600", SIGKILL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServiceProcess::Options options;
        // This is how long the second service is left alone after SIGTERM; a short time keeps the
        // test quick.
        options.stopTimeout = std::chrono::milliseconds(300);
        ServiceProcess service(script(c.text), ServiceProcess::lineOnOutput("ready"), options);
        const pid_t pid = service.pid();
        const Platform::ExitStatus status = service.stop();
        // A process ended by a signal has not exited by itself, so the status holds a signal and
        // no exit code.
        EXPECT_FALSE(status.exited) << status.describe();
        EXPECT_EQ(status.signal, c.signal) << status.describe();
        EXPECT_FALSE(exists(pid));
        EXPECT_EQ(service.stop().signal, c.signal); // once stopped, it stays so
    }
}

// The constructor throws here, so there is no object to ask for the process id. Each script
// therefore writes its own id to a file before anything else can happen to it.
TEST(ServiceProcess, AServiceThatIsNeverReadyOrEndsFirstFailsTheStartAndIsGone)
{
    ZsTest::TempDir dir;
    const auto pidFile = dir.path() / "pid";
    // "almost" and "ready-ish" are not the awaited line, so the output has to match as a whole
    // line and not by its beginning.
    const struct {
        const char* name;
        std::string text;
        std::string failure;
    } cases[] = {
        {"never ready", "echo $$ > \"$1\"; echo almost; exec sleep 600", "not ready after 300 ms"},
        {"never ready, deaf to SIGTERM", "trap '' TERM; echo $$ > \"$1\"; exec sleep 600",
         "not ready after 300 ms"},
        {"ends before it is ready", "echo $$ > \"$1\"; echo ready-ish; exit 3",
         "ended before it was ready (exit code 3)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a script that failed to write its id would be judged by the one left from
        // the row before.
        std::filesystem::remove(pidFile);
        ServiceProcess::Options options;
        options.startTimeout = std::chrono::milliseconds(300);
        options.stopTimeout = std::chrono::milliseconds(300);
        try {
            ServiceProcess service(script(c.text, {pidFile.string()}),
                                   ServiceProcess::lineOnOutput("ready"), options);
            ADD_FAILURE() << "started";
        } catch (const Platform::ProcessError& e) {
            EXPECT_EQ(std::string(e.what()), "/bin/sh " + c.failure);
        }
        const pid_t pid = pidFromFile(pidFile);
        ASSERT_GT(pid, 0);
        EXPECT_FALSE(exists(pid));
    }
}

// The readiness function accepts anything, so the exception can come only from the failed start.
TEST(ServiceProcess, AProgramThatCannotStartRaises)
{
    ZsTest::TempDir dir;
    EXPECT_THROW(
        ServiceProcess({(dir.path() / "missing").string()}, [](std::string_view) { return true; }),
        Platform::ProcessError);
}

} // namespace
