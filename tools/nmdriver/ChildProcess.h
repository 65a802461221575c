#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace ZsTools {

using Clock = std::chrono::steady_clock;

// Everything that goes wrong while driving a program: it cannot be started,
// a wait ran out of time, its output broke the protocol.
class DriverError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The program closed its standard input (or ended) while bytes were still
// to be written to it.
class InputClosedError : public DriverError {
public:
    using DriverError::DriverError;
};

// How a program ended.
struct ExitStatus {
    bool exited = false; // through exit(); else killed by `signal`
    int code = 0;
    int signal = 0;

    bool isExitCode(int expected) const { return exited && code == expected; }
    // "exit code 3" or "signal 9 (Killed)".
    std::string describe() const;
};

// A program started with pipes on its standard input and output (standard
// error goes to a file or stays the caller's). Every wait has a deadline
// and polls; nothing sleeps. Output is read into a buffer whenever the
// driver waits for anything, so a program that writes while it is fed never
// blocks the two against each other.
//
// The program is always reaped: the destructor kills it by its process id
// (SIGKILL) when it is still running, and waits for it.
class ChildProcess {
public:
    struct Options {
        // File that takes the program's standard error; empty: inherited.
        std::string stderrPath;
    };

    // argv[0] names the program (searched in PATH when it has no "/").
    // Raises DriverError when it cannot be started.
    explicit ChildProcess(const std::vector<std::string>& argv, const Options& options);
    explicit ChildProcess(const std::vector<std::string>& argv) : ChildProcess(argv, Options{}) {}
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    // Writes all bytes to the program's standard input. Raises
    // InputClosedError when the program closed it, DriverError at the
    // deadline.
    void write(std::string_view bytes, Clock::time_point deadline);
    // Closes the program's standard input: it reads the end of input.
    void closeInput();

    // Output read so far and not yet taken.
    std::string_view pending() const;
    // Takes the first `count` pending bytes.
    void consume(size_t count);
    // Waits until more output has arrived: true, or false when the program
    // closed its standard output. Raises DriverError at the deadline.
    bool readMore(Clock::time_point deadline);

    // Waits until the program has ended (reading its output meanwhile) and
    // reaps it. Raises DriverError at the deadline; the program then runs on
    // until kill() or the destructor.
    ExitStatus wait(Clock::time_point deadline);
    // Kills the program by its process id unless it has been reaped, and
    // reaps it.
    ExitStatus kill();
    bool hasEnded() const { return status_.has_value(); }

private:
    // Reads whatever output is there without blocking; the number of bytes.
    size_t drainOutput();
    void reap(int options);

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int pidFd_ = -1;
    bool outputEnded_ = false;
    std::string buffer_;
    size_t consumed_ = 0;
    std::optional<ExitStatus> status_;
};

// Milliseconds left until the deadline, for poll(); 0 once it has passed.
int millisecondsUntil(Clock::time_point deadline);

} // namespace ZsTools
