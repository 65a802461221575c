#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <poll.h>
#include <sys/types.h>

// Starting other programs: the desktop's helper programs (file and list
// choosers, the clipboard tool, the print spooler), the peers of the tests.
// A program is started directly with an argument vector, never through a
// shell, so no text handed over can change what is run.
namespace Platform {

// Everything that goes wrong with a child process: it cannot be started, a
// wait ran out of time, its pipes failed.
class ProcessError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The program closed its standard input (or ended) while bytes were still
// to be written to it.
class InputClosedError : public ProcessError {
public:
    using ProcessError::ProcessError;
};

// The end of the process's run (RunEnd) came while a wait watched it.
class RunEndedError : public ProcessError {
public:
    using ProcessError::ProcessError;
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

// A program started with a pipe on its standard input and one on its
// standard output. Every wait has a deadline and polls; nothing sleeps.
// Output is read into a buffer whenever the caller waits for anything, so a
// program that writes while it is fed never blocks the two against each
// other. The program starts with the signal state a fresh program expects
// and with none of our descriptors but the three standard ones.
//
// The program is always reaped: the destructor kills it by its process id
// (SIGKILL) when it is still running, and waits for it.
class ChildProcess {
public:
    using Clock = std::chrono::steady_clock;

    struct Options {
        // File that takes the program's standard error; empty: inherited.
        std::string stderrPath;
        // File that takes the program's standard output instead of the
        // pipe; empty: the pipe. With a file there is no output to read.
        std::string stdoutPath = {};
        // Every wait also watches the end of the process's run (RunEnd) and
        // raises RunEndedError once it has come. The waits after that no
        // longer watch it, so that the program can then be ended and reaped.
        bool watchesRunEnd = false;
    };

    // argv[0] names the program (searched in PATH when it has no "/").
    // Raises ProcessError when it cannot be started.
    ChildProcess(const std::vector<std::string>& argv, const Options& options);
    explicit ChildProcess(const std::vector<std::string>& argv) : ChildProcess(argv, Options{}) {}
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    // Writes all bytes to the program's standard input. Raises
    // InputClosedError when the program closed it, ProcessError at the
    // deadline.
    void write(std::string_view bytes, Clock::time_point deadline);
    // Closes the program's standard input: it reads the end of input.
    void closeInput();

    // Output read so far and not yet taken.
    std::string_view pending() const;
    // Takes the first `count` pending bytes.
    void consume(size_t count);
    // Waits until more output has arrived: true, or false when the program
    // closed its standard output. Raises ProcessError at the deadline.
    bool readMore(Clock::time_point deadline);

    // Waits until the program has ended (reading its output meanwhile) and
    // reaps it. Raises ProcessError at the deadline; the program then runs
    // on until kill(), terminate() or the destructor.
    ExitStatus wait(Clock::time_point deadline);
    // Asks the program to end (SIGTERM) and waits for it until the
    // deadline; one still running then is killed. Reaps it either way.
    ExitStatus terminate(Clock::time_point deadline);
    // Kills the program by its process id unless it has been reaped, and
    // reaps it.
    ExitStatus kill();
    bool hasEnded() const { return status_.has_value(); }
    // Waits until output arrives or the program ends, reading the output
    // and reaping the program; false when the deadline came first.
    bool awaitActivity(Clock::time_point deadline);

private:
    // Reads whatever output is there without blocking; the number of bytes.
    size_t drainOutput();
    // Waits until the descriptor is ready for the events or output arrives
    // (which is read); the descriptor's returned events, or -1 at the
    // deadline.
    int pollBesideOutput(int fd, short events, Clock::time_point deadline);
    // Waits until the program has ended or the deadline has passed; true
    // when it has ended (and is reaped).
    bool awaitEnd(Clock::time_point deadline);
    // poll() over the entries and, while watched, the run end's, resuming
    // after signals; the number of ready entries of either, 0 at the
    // deadline. Raises RunEndedError when it woke for the run's end.
    int pollWatchingRunEnd(pollfd* fds, size_t count, Clock::time_point deadline);
    void reap(int options);

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int pidFd_ = -1;
    bool outputEnded_ = false;
    std::string buffer_;
    size_t consumed_ = 0;
    std::optional<ExitStatus> status_;
    // The run end's poll entries while they are watched.
    std::vector<pollfd> runEnd_;
};

// The full path of an executable program of that name in the folders of
// PATH; empty when there is none.
std::string findExecutable(std::string_view name);

// True when a graphical desktop session can be reached (an X or Wayland
// display is named in the environment).
bool hasDesktopDisplay();

struct ChildProcessResult {
    bool started = false; // false when the program could not be started
    int exitCode = -1;    // -1 when it was ended by a signal
    std::string output;   // its standard output, when captured
    // The run's end came first: the program was ended (or not started), and
    // its answer counts for nothing (exit code -1, no output).
    bool cancelled = false;
};

// Lets another thread end the programs that one thread runs through
// runChildProcess, as a system dialog is ended when the window it belongs
// to goes away. While a scope is entered on a thread, a program that
// thread runs ends, killed by its process id, soon after cancel(); one
// started after cancel() is killed at once.
class ChildProcessScope {
public:
    // Any thread; stays cancelled.
    void cancel();
    bool isCancelled() const;

    // Makes the scope the calling thread's until it goes.
    class Entered {
    public:
        explicit Entered(ChildProcessScope& scope);
        ~Entered();
        Entered(const Entered&) = delete;
        Entered& operator=(const Entered&) = delete;

    private:
        ChildProcessScope* previous_;
    };

    // The calling thread's scope; null outside one.
    static ChildProcessScope* current();

private:
    mutable std::mutex mutex_;
    bool cancelled_ = false;
};

// Runs the program (arguments[0] is the full path) to its end, however long
// that takes, until the calling thread's ChildProcessScope is cancelled, or
// until the end of the process's run (RunEnd) comes. The input is written to
// its standard input, which is then closed; standard output is captured or,
// like standard error, sent to /dev/null.
//
// At the run's end the program (a chooser the user still has open, the print
// spooler) must neither hold the end back nor outlive the run: it is asked
// to end (SIGTERM), killed after a short grace, and reaped, and the result
// says cancelled. Once the end has come no program is started any more.
// Without a run end (a plug-in library) only the program's end counts.
ChildProcessResult runChildProcess(const std::vector<std::string>& arguments,
                                   const std::string& input, bool captureOutput);

} // namespace Platform
