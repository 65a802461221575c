#include "platform/ChildProcess.h"

#include "platform/FileDescriptor.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Platform {

namespace {

bool makePipe(FileDescriptor& readEnd, FileDescriptor& writeEnd)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return false;
    }
    readEnd = FileDescriptor(fds[0]);
    writeEnd = FileDescriptor(fds[1]);
    return true;
}

// Writing to a pipe whose reader is gone raises SIGPIPE, which would end the
// whole program. While this object lives, SIGPIPE is blocked for the
// calling thread, and one raised meanwhile is taken back before the old
// mask returns.
class SigpipeGuard {
public:
    SigpipeGuard()
    {
        sigset_t pipeSet;
        sigemptyset(&pipeSet);
        sigaddset(&pipeSet, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipeSet, &oldMask_);
    }
    ~SigpipeGuard()
    {
        if (!wasPending_) {
            sigset_t pipeSet;
            sigemptyset(&pipeSet);
            sigaddset(&pipeSet, SIGPIPE);
            const timespec zero{0, 0};
            while (sigtimedwait(&pipeSet, nullptr, &zero) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr);
    }
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

private:
    sigset_t oldMask_{};
    bool wasPending_ = false;
};

} // namespace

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

ChildProcessResult runChildProcess(const std::vector<std::string>& arguments,
                                   const std::string& input, bool captureOutput)
{
    ChildProcessResult result;
    if (arguments.empty() || arguments.front().empty() || arguments.front().front() != '/') {
        return result;
    }
    // Everything the child needs is prepared before fork: after it, only
    // calls that are safe in a copy of a threaded process are made.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    FileDescriptor stdinRead, stdinWrite, stdoutRead, stdoutWrite, errorRead, errorWrite;
    FileDescriptor devNull(::open("/dev/null", O_RDWR | O_CLOEXEC));
    if (!devNull.valid() || !makePipe(stdinRead, stdinWrite) || !makePipe(errorRead, errorWrite) ||
        (captureOutput && !makePipe(stdoutRead, stdoutWrite))) {
        return result;
    }

    const pid_t pid = ::fork();
    if (pid < 0) {
        return result;
    }
    if (pid == 0) {
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        const int out = captureOutput ? stdoutWrite.get() : devNull.get();
        if (::dup2(stdinRead.get(), 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(devNull.get(), 2) < 0) {
            _exit(127);
        }
        // Descriptors the program opened elsewhere without close-on-exec
        // stay ours.
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        ::execv(argv[0], argv.data());
        const int error = errno;
        [[maybe_unused]] const ssize_t n = ::write(errorWrite.get(), &error, sizeof error);
        _exit(127);
    }

    stdinRead.close();
    stdoutWrite.close();
    errorWrite.close();

    int execError = 0;
    ssize_t n;
    do {
        n = ::read(errorRead.get(), &execError, sizeof execError);
    } while (n < 0 && errno == EINTR);
    result.started = n <= 0;

    {
        SigpipeGuard guard;
        ::fcntl(stdinWrite.get(), F_SETFL, O_NONBLOCK);
        size_t written = 0;
        if (!result.started || input.empty()) {
            stdinWrite.close();
        }
        while (stdinWrite.valid() || stdoutRead.valid()) {
            pollfd fds[2];
            nfds_t count = 0;
            if (stdinWrite.valid()) {
                fds[count++] = pollfd{stdinWrite.get(), POLLOUT, 0};
            }
            if (stdoutRead.valid()) {
                fds[count++] = pollfd{stdoutRead.get(), POLLIN, 0};
            }
            if (::poll(fds, count, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                break;
            }
            for (nfds_t i = 0; i < count; ++i) {
                if (fds[i].revents == 0) {
                    continue;
                }
                if (fds[i].fd == stdinWrite.get()) {
                    const ssize_t w =
                        ::write(stdinWrite.get(), input.data() + written, input.size() - written);
                    if (w > 0) {
                        written += static_cast<size_t>(w);
                    }
                    if ((w < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) {
                        stdinWrite.close();
                    }
                } else {
                    char buffer[4096];
                    const ssize_t r = ::read(stdoutRead.get(), buffer, sizeof buffer);
                    if (r > 0) {
                        result.output.append(buffer, static_cast<size_t>(r));
                    } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
                        stdoutRead.close();
                    }
                }
            }
        }
    }

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return result;
        }
    }
    if (result.started) {
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return result;
}

} // namespace Platform
