#include "support/WaitingProgram.h"

#include "support/StoreCertificateMaker.h"

#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <string>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZsTest {

namespace {

void makeFifo(const std::filesystem::path& path)
{
    if (::mkfifo(path.c_str(), 0600) != 0) {
        throw std::runtime_error("cannot make the FIFO " + path.string());
    }
}

} // namespace

WaitingProgram::WaitingProgram(std::filesystem::path path, bool ignoresSigterm)
    : path_(std::move(path))
{
    const std::filesystem::path started = fifos_.path() / "started";
    const std::filesystem::path hold = fifos_.path() / "hold";
    makeFifo(started);
    makeFifo(hold);
    // Both FIFOs stay open here for reading and writing: a copy's report
    // never waits for a reader, a copy that has reported leaves no hang-up
    // behind for the next wait, and a copy's wait never sees the end of
    // its pipe, only a line of letGo().
    started_ = ::open(started.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    hold_ = ::open(hold.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (started_ < 0 || hold_ < 0) {
        throw std::runtime_error("cannot open the FIFOs of " + path_.string());
    }
    // The shell itself waits (in its read), so the process id it reports is
    // the one that has to end.
    std::string script = "#!/bin/sh\n";
    if (ignoresSigterm) {
        script += "trap '' TERM\n";
    }
    script += "echo $$ >'" + started.string() + "'\nread -r line <>'" + hold.string() + "'\nexit " +
              std::to_string(kLetGoExitCode) + "\n";
    writeTestFile(path_, script, std::filesystem::perms::owner_all);
}

WaitingProgram::~WaitingProgram()
{
    stop();
    ::close(started_);
    ::close(hold_);
}

void WaitingProgram::readReports()
{
    char block[256];
    ssize_t got = 0;
    while ((got = ::read(started_, block, sizeof block)) > 0) {
        partial_.append(block, static_cast<size_t>(got));
    }
    for (size_t end = partial_.find('\n'); end != std::string::npos; end = partial_.find('\n')) {
        reported_.push_back(static_cast<pid_t>(std::stol(partial_.substr(0, end))));
        partial_.erase(0, end + 1);
    }
}

std::optional<pid_t> WaitingProgram::awaitStart(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        readReports();
        if (taken_ < reported_.size()) {
            return reported_[taken_++];
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return std::nullopt;
        }
        pollfd entry{started_, POLLIN, 0};
        if (::poll(&entry, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) {
            return std::nullopt;
        }
    }
}

void WaitingProgram::stop()
{
    readReports();
    for (const pid_t pid : reported_) {
        if (isRunning(pid)) {
            ::kill(pid, SIGKILL);
        }
    }
}

void WaitingProgram::letGo()
{
    const char line[] = "go\n";
    if (::write(hold_, line, sizeof line - 1) != static_cast<ssize_t>(sizeof line - 1)) {
        throw std::runtime_error("cannot let " + path_.string() + " go");
    }
}

bool WaitingProgram::isRunning(pid_t pid) const
{
    // A zombie's command line is empty; another program's names no script
    // of ours.
    const std::string commandLine = readTestFile("/proc/" + std::to_string(pid) + "/cmdline");
    return commandLine.find(path_.string()) != std::string::npos;
}

} // namespace ZsTest
