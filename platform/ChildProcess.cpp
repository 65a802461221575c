#include "platform/ChildProcess.h"

#include "platform/PipeSignalGuard.h"
#include "platform/RunEnd.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Platform {

namespace {

std::string systemError(const std::string& what, int error)
{
    return what + ": " + std::strerror(error);
}

void closeQuietly(int& fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// A descriptor above the three standard ones, close-on-exec, so that the
// child's dup2 onto 0, 1 and 2 can never overwrite one it still needs.
int aboveStandardDescriptors(int fd)
{
    if (fd > STDERR_FILENO) {
        return fd;
    }
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int error = errno;
    ::close(fd);
    if (moved < 0) {
        throw ProcessError(systemError("cannot move a descriptor", error));
    }
    return moved;
}

void makePipe(std::array<int, 2>& ends)
{
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
        throw ProcessError(systemError("cannot create a pipe", errno));
    }
    ends[0] = aboveStandardDescriptors(ends[0]);
    ends[1] = aboveStandardDescriptors(ends[1]);
}

// A file for the program's standard output or error, created or emptied.
int openForWriting(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw ProcessError(systemError("cannot open " + path, errno));
    }
    return aboveStandardDescriptors(fd);
}

void setNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// Milliseconds left until the deadline, for poll(); 0 once it has passed,
// -1 (no limit) for the deadline that never comes.
int millisecondsUntil(ChildProcess::Clock::time_point deadline)
{
    if (deadline == ChildProcess::Clock::time_point::max()) {
        return -1;
    }
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - ChildProcess::Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, std::numeric_limits<int>::max()));
}

// poll() that resumes after signals with the time left.
int pollUntil(pollfd* fds, nfds_t count, ChildProcess::Clock::time_point deadline)
{
    for (;;) {
        const int ready = ::poll(fds, count, millisecondsUntil(deadline));
        if (ready >= 0 || errno != EINTR) {
            return ready;
        }
    }
}

ExitStatus statusOf(int waitStatus)
{
    ExitStatus status;
    if (WIFEXITED(waitStatus)) {
        status.exited = true;
        status.code = WEXITSTATUS(waitStatus);
    } else if (WIFSIGNALED(waitStatus)) {
        status.signal = WTERMSIG(waitStatus);
    }
    return status;
}

} // namespace

std::string ExitStatus::describe() const
{
    if (exited) {
        return "exit code " + std::to_string(code);
    }
    return "signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const Options& options)
{
    if (argv.empty() || argv.front().empty()) {
        throw ProcessError("no program given");
    }
    // Everything the child needs is prepared before the fork: between fork
    // and exec it only makes async-signal-safe calls.
    std::vector<std::string> arguments(argv);
    std::vector<char*> argumentPointers;
    for (std::string& argument : arguments) {
        argumentPointers.push_back(argument.data());
    }
    argumentPointers.push_back(nullptr);
    // A program named by its path is run as it is; execvp() would hand a
    // file without a #! line to the shell.
    const bool byPath = argv.front().find('/') != std::string::npos;

    std::array<int, 2> toChild{-1, -1};
    std::array<int, 2> fromChild{-1, -1};
    std::array<int, 2> execFailure{-1, -1};
    int errorFile = -1;
    try {
        makePipe(toChild);
        if (options.stdoutPath.empty()) {
            makePipe(fromChild);
        } else {
            fromChild[1] = openForWriting(options.stdoutPath);
        }
        makePipe(execFailure);
        if (!options.stderrPath.empty()) {
            errorFile = openForWriting(options.stderrPath);
        }
    } catch (...) {
        for (int* fd : {&toChild[0], &toChild[1], &fromChild[0], &fromChild[1], &execFailure[0],
                        &execFailure[1], &errorFile}) {
            closeQuietly(*fd);
        }
        throw;
    }

    pid_ = ::fork();
    if (pid_ == 0) {
        // The child: pipes onto 0 and 1 (dup2 clears close-on-exec), the
        // signal state a freshly started program expects, then the program.
        ::dup2(toChild[0], STDIN_FILENO);
        ::dup2(fromChild[1], STDOUT_FILENO);
        if (errorFile >= 0) {
            ::dup2(errorFile, STDERR_FILENO);
        }
        struct sigaction defaultAction {};
        defaultAction.sa_handler = SIG_DFL;
        ::sigaction(SIGPIPE, &defaultAction, nullptr);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // Descriptors opened elsewhere in this process without
        // close-on-exec stay ours.
        ::close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);
        if (byPath) {
            ::execv(argumentPointers[0], argumentPointers.data());
        } else {
            ::execvp(argumentPointers[0], argumentPointers.data());
        }
        const int error = errno;
        [[maybe_unused]] const ssize_t ignored = ::write(execFailure[1], &error, sizeof error);
        ::_exit(127);
    }
    const int forkError = errno;
    closeQuietly(toChild[0]);
    closeQuietly(fromChild[1]);
    closeQuietly(execFailure[1]);
    closeQuietly(errorFile);
    if (pid_ < 0) {
        closeQuietly(toChild[1]);
        closeQuietly(fromChild[0]);
        closeQuietly(execFailure[0]);
        throw ProcessError(systemError("cannot start " + argv.front(), forkError));
    }
    input_ = toChild[1];
    output_ = fromChild[0];
    outputEnded_ = output_ < 0;

    // The failure pipe closes on a successful exec; otherwise it brings the
    // reason.
    int execError = 0;
    ssize_t got = 0;
    do {
        got = ::read(execFailure[0], &execError, sizeof execError);
    } while (got < 0 && errno == EINTR);
    closeQuietly(execFailure[0]);
    if (got > 0) {
        reap(0);
        closeQuietly(input_);
        closeQuietly(output_);
        throw ProcessError(systemError("cannot start " + argv.front(), execError));
    }
    setNonBlocking(input_);
    if (output_ >= 0) {
        setNonBlocking(output_);
    }
    pidFd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    if (pidFd_ < 0) {
        const int error = errno;
        kill();
        closeQuietly(input_);
        closeQuietly(output_);
        throw ProcessError(systemError("cannot watch the process", error));
    }
    if (options.watchesRunEnd) {
        runEnd_ = RunEnd::pollEntries();
    }
}

ChildProcess::~ChildProcess()
{
    closeQuietly(input_);
    closeQuietly(output_);
    kill();
    closeQuietly(pidFd_);
}

void ChildProcess::write(std::string_view bytes, Clock::time_point deadline)
{
    if (input_ < 0) {
        throw InputClosedError("the program's input is already closed");
    }
    PipeSignalGuard guard;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(input_, bytes.data() + done, bytes.size() - done);
        if (written > 0) {
            done += static_cast<size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && errno == EPIPE) {
            guard.noteBrokenPipe();
            throw InputClosedError("the program closed its input after " + std::to_string(done) +
                                   " of " + std::to_string(bytes.size()) + " bytes");
        }
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            throw ProcessError(systemError("cannot write to the program", errno));
        }
        // The pipe is full: read the program's output while it makes room.
        if (pollBesideOutput(input_, POLLOUT, deadline) < 0) {
            throw ProcessError("time-out writing to the program (" + std::to_string(done) + " of " +
                               std::to_string(bytes.size()) + " bytes written)");
        }
    }
}

void ChildProcess::closeInput()
{
    closeQuietly(input_);
}

std::string_view ChildProcess::pending() const
{
    return std::string_view(buffer_).substr(consumed_);
}

void ChildProcess::consume(size_t count)
{
    consumed_ = std::min(consumed_ + count, buffer_.size());
    // Taken bytes are dropped in bulk, so taking many frames from a large
    // output stays linear.
    if (consumed_ == buffer_.size()) {
        buffer_.clear();
        consumed_ = 0;
    } else if (consumed_ > (1u << 20) && consumed_ * 2 > buffer_.size()) {
        buffer_.erase(0, consumed_);
        consumed_ = 0;
    }
}

bool ChildProcess::readMore(Clock::time_point deadline)
{
    for (;;) {
        if (drainOutput() > 0) {
            return true;
        }
        if (outputEnded_) {
            return false;
        }
        pollfd fd{output_, POLLIN, 0};
        const int ready = pollWatchingRunEnd(&fd, 1, deadline);
        if (ready < 0) {
            throw ProcessError(systemError("poll", errno));
        }
        if (ready == 0) {
            throw ProcessError("time-out waiting for the program's output");
        }
    }
}

size_t ChildProcess::drainOutput()
{
    size_t total = 0;
    while (!outputEnded_) {
        constexpr size_t kBlock = 1 << 16;
        const size_t before = buffer_.size();
        buffer_.resize(before + kBlock);
        const ssize_t got = ::read(output_, buffer_.data() + before, kBlock);
        buffer_.resize(before + static_cast<size_t>(std::max<ssize_t>(got, 0)));
        if (got > 0) {
            total += static_cast<size_t>(got);
        } else if (got == 0) {
            outputEnded_ = true;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            break;
        } else if (errno != EINTR) {
            throw ProcessError(systemError("cannot read the program's output", errno));
        }
    }
    return total;
}

ExitStatus ChildProcess::wait(Clock::time_point deadline)
{
    if (!awaitEnd(deadline)) {
        throw ProcessError("time-out waiting for the program to end");
    }
    return *status_;
}

ExitStatus ChildProcess::terminate(Clock::time_point deadline)
{
    if (!status_ && pid_ > 0) {
        // Not reaped yet, so the process id is still the program's own.
        ::kill(pid_, SIGTERM);
        awaitEnd(deadline);
    }
    return kill();
}

bool ChildProcess::awaitEnd(Clock::time_point deadline)
{
    while (!status_) {
        if (!awaitActivity(deadline)) {
            return false;
        }
    }
    return true;
}

bool ChildProcess::awaitActivity(Clock::time_point deadline)
{
    if (status_) {
        drainOutput(); // what it wrote before its end
        return true;
    }
    const int events = pollBesideOutput(pidFd_, POLLIN, deadline);
    if (events < 0) {
        return false;
    }
    if (events != 0) {
        reap(0);
    }
    return true;
}

int ChildProcess::pollBesideOutput(int fd, short events, Clock::time_point deadline)
{
    std::array<pollfd, 2> fds = {pollfd{fd, events, 0}, pollfd{output_, POLLIN, 0}};
    const size_t count = outputEnded_ ? 1 : 2;
    const int ready = pollWatchingRunEnd(fds.data(), count, deadline);
    if (ready < 0) {
        throw ProcessError(systemError("poll", errno));
    }
    if (ready == 0) {
        return -1;
    }
    if (count == 2 && fds[1].revents != 0) {
        drainOutput();
    }
    return fds[0].revents;
}

int ChildProcess::pollWatchingRunEnd(pollfd* fds, size_t count, Clock::time_point deadline)
{
    if (runEnd_.empty()) {
        return pollUntil(fds, count, deadline);
    }
    std::vector<pollfd> all(fds, fds + count);
    all.insert(all.end(), runEnd_.begin(), runEnd_.end());
    const int ready = pollUntil(all.data(), all.size(), deadline);
    if (ready <= 0) {
        return ready;
    }
    std::copy_n(all.begin(), count, fds);
    std::copy(all.begin() + static_cast<std::ptrdiff_t>(count), all.end(), runEnd_.begin());
    if (RunEnd::cameIn(runEnd_)) {
        // What follows (ending the program, reaping it) must not stop for
        // the same end again.
        runEnd_.clear();
        throw RunEndedError("the run ended while the program ran");
    }
    return ready;
}

ExitStatus ChildProcess::kill()
{
    if (!status_ && pid_ > 0) {
        // The child is not reaped yet, so its process id is still its own.
        ::kill(pid_, SIGKILL);
        reap(0);
    }
    return status_.value_or(ExitStatus{});
}

void ChildProcess::reap(int options)
{
    int waitStatus = 0;
    pid_t result = 0;
    do {
        result = ::waitpid(pid_, &waitStatus, options);
    } while (result < 0 && errno == EINTR);
    if (result == pid_) {
        status_ = statusOf(waitStatus);
    }
}

std::string findExecutable(std::string_view name)
{
    if (name.empty() || name.find('/') != std::string_view::npos) {
        return {};
    }
    const char* path = std::getenv("PATH");
    const std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) {
            end = folders.size();
        }
        const std::string folder = folders.substr(start, end - start);
        // An empty entry would mean the current folder, which is never searched.
        if (!folder.empty() && folder.front() == '/') {
            const std::string candidate = folder + "/" + std::string(name);
            struct stat status {};
            if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
                ::access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
        start = end + 1;
    }
    return {};
}

bool hasDesktopDisplay()
{
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x != nullptr && *x != '\0') || (wayland != nullptr && *wayland != '\0');
}

namespace {
thread_local ChildProcessScope* currentScope = nullptr;
constexpr std::chrono::milliseconds kScopePollInterval{50};
// What a program the run's end stops gets to end by itself before it is
// killed.
constexpr std::chrono::seconds kRunEndGrace{2};
} // namespace

void ChildProcessScope::cancel()
{
    std::lock_guard lock(mutex_);
    cancelled_ = true;
}

bool ChildProcessScope::isCancelled() const
{
    std::lock_guard lock(mutex_);
    return cancelled_;
}

ChildProcessScope::Entered::Entered(ChildProcessScope& scope) : previous_(currentScope)
{
    currentScope = &scope;
}

ChildProcessScope::Entered::~Entered()
{
    currentScope = previous_;
}

ChildProcessScope* ChildProcessScope::current()
{
    return currentScope;
}

namespace {

// Waits until the program has ended, or, in a scope, until the scope is
// cancelled; the scope is polled for. The program is killed here, by the
// thread that reaps it, so its pid is still its own.
ExitStatus awaitProgram(ChildProcess& program)
{
    ChildProcessScope* const scope = ChildProcessScope::current();
    if (scope == nullptr) {
        return program.wait(ChildProcess::Clock::time_point::max());
    }
    while (!program.hasEnded()) {
        if (scope->isCancelled()) {
            return program.kill();
        }
        program.awaitActivity(ChildProcess::Clock::now() + kScopePollInterval);
    }
    return program.wait(ChildProcess::Clock::time_point::max());
}

} // namespace

ChildProcessResult runChildProcess(const std::vector<std::string>& arguments,
                                   const std::string& input, bool captureOutput)
{
    ChildProcessResult result;
    if (arguments.empty() || arguments.front().empty() || arguments.front().front() != '/') {
        return result;
    }
    if (RunEnd::hasCome()) {
        // No chooser opens and nothing is printed for a run that is over.
        result.cancelled = true;
        return result;
    }
    const auto noLimit = ChildProcess::Clock::time_point::max();
    try {
        ChildProcess::Options options{"/dev/null", captureOutput ? "" : "/dev/null"};
        options.watchesRunEnd = true;
        ChildProcess program(arguments, options);
        result.started = true;
        try {
            try {
                program.write(input, noLimit);
            } catch (const InputClosedError&) {
                // The program did not want all of it; what it made of the
                // rest shows in its exit code.
            }
            program.closeInput();
            const ExitStatus status = awaitProgram(program);
            while (program.readMore(noLimit)) {
            }
            result.output = std::string(program.pending());
            result.exitCode = status.exited ? status.code : -1;
        } catch (const RunEndedError&) {
            // Whatever the program answers from now on (a chooser that
            // exits 0 on SIGTERM) is no choice of the user's.
            result.cancelled = true;
            program.terminate(ChildProcess::Clock::now() + kRunEndGrace);
        }
    } catch (const ProcessError&) {
        // Not started, or its pipes failed: what was gathered is the answer.
    }
    return result;
}

} // namespace Platform
