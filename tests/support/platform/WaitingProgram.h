#pragma once

#include "support/TestPaths.h"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <vector>

namespace ZsTest {

// A stand-in for a program that runs as long as its user lets it (a file
// chooser left open, a print spooler that takes its time): a shell script,
// written at the path a test names (a stub on PATH), that reports its
// process id once it has started and then waits until the test lets it go,
// exiting with kLetGoExitCode, or a signal ends it. It may ignore SIGTERM,
// as a program may that is busy.
//
// Whatever way the test ends, the destructor kills by their process ids the
// started copies that still run.
class WaitingProgram {
public:
    static constexpr int kLetGoExitCode = 7;

    WaitingProgram(std::filesystem::path path, bool ignoresSigterm);
    ~WaitingProgram();
    WaitingProgram(const WaitingProgram&) = delete;
    WaitingProgram& operator=(const WaitingProgram&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Waits until a copy has started and gives its process id; nothing when
    // none has by then.
    std::optional<pid_t> awaitStart(std::chrono::milliseconds timeout);
    // Lets one waiting copy end by itself.
    void letGo();
    // Whether the process still runs this program (not ended, not a zombie).
    bool isRunning(pid_t pid) const;
    // Kills (SIGKILL) every started copy that still runs.
    void stop();

private:
    // Takes the process ids reported so far.
    void readReports();

    std::filesystem::path path_;
    TempDir fifos_;
    int started_ = -1; // read end of the reports
    int hold_ = -1;    // the pipe a copy waits on
    std::vector<pid_t> reported_;
    size_t taken_ = 0;
    std::string partial_;
};

} // namespace ZsTest
