/*
 * Runs a pcscd child process for tests and asks it about its readers and cards. start() writes the
 * driver entries to a temporary folder, forks and executes pcscd, then waits in two stages: first
 * for the socket file, then for the expected number of readers. stop() ends and reaps the child
 * and makes sure the socket file is gone, because start() refuses to run while one exists. The
 * process id links these steps: it is positive from the fork until stop() has reaped the child.
 * The static queries open a PC/SC context of their own on each call.
 */
#include "pcscd/PcscDaemon.h"

#include <winscard.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace PcscFixture {

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kSocketFolder = "/run/pcscd";
constexpr const char* kSocket = "/run/pcscd/pcscd.comm";

bool exists(const char* path)
{
    struct stat info {};
    return stat(path, &info) == 0;
}

// Waits for the socket to appear or vanish, woken by inotify.
bool waitForSocket(bool present, std::chrono::milliseconds limit)
{
    const int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    // The watch is set before the first check, so a change between that check and poll() still
    // wakes the loop.
    inotify_add_watch(fd, kSocketFolder, IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM);
    const auto deadline = Clock::now() + limit;
    bool done = exists(kSocket) == present;
    while (!done && Clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        poll(&p, 1, static_cast<int>(left > 0 ? left : 0));
        char buffer[4096];
        // The descriptor is non-blocking, so this empties the queue and ends. Events left unread
        // would make the next poll() return at once. Their content does not matter, since the
        // check below decides.
        while (read(fd, buffer, sizeof buffer) > 0) {
        }
        done = exists(kSocket) == present;
    }
    close(fd);
    return done;
}

// Waits until the service lists `count` readers, on its plug-and-play
// notification.
bool waitForReaderCount(size_t count, std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    SCARDCONTEXT context = 0;
    // The socket file appears when pcscd binds it, a moment before it
    // listens: a refused first context is retried until it accepts.
    while (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) !=
           SCARD_S_SUCCESS) {
        // The deadline covers both phases: time spent here on a refused context is no longer
        // available for the readers below.
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    bool done = false;
    SCARD_READERSTATE state{};
    state.szReader = "\\\\?PnP?\\Notification";
    state.dwCurrentState = SCARD_STATE_UNAWARE;
    while (!(done = PcscDaemon::readerNames().size() == count) && Clock::now() < deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const LONG rc = SCardGetStatusChange(context, static_cast<DWORD>(left), &state, 1);
        // A timeout is no error here: the loop condition counts the readers one last time and then
        // ends on the deadline. Other failures end the wait early, with done still false.
        if (rc != SCARD_S_SUCCESS && rc != static_cast<LONG>(SCARD_E_TIMEOUT)) {
            break;
        }
        state.dwCurrentState = state.dwEventState;
    }
    SCardReleaseContext(context);
    return done;
}

} // namespace

PcscDaemon::PcscDaemon(uint16_t vpcdPort, bool withReaders)
    : port_(vpcdPort), withReaders_(withReaders)
{
    // mkdtemp() replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/zs-pcscd-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        throw std::runtime_error("PcscDaemon: no configuration folder");
    }
    folder_ = folder;
}

PcscDaemon::~PcscDaemon()
{
    // An exception leaving a destructor would end the test program, so it is swallowed here and
    // the files are still removed.
    try {
        stop();
    } catch (...) {
    }
    // rmdir() only removes an empty folder, so both files that writeConfiguration() can create go
    // first.
    std::remove((folder_ + "/vpcd").c_str());
    std::remove((folder_ + "/entries").c_str());
    rmdir(folder_.c_str());
}

void PcscDaemon::addReader(ReaderEntry entry)
{
    // A running pcscd does not learn of the entry, but start() counts all entries when it waits,
    // so add readers before start() or restart().
    entries_.push_back(std::move(entry));
}

void PcscDaemon::writeConfiguration() const
{
    if (!entries_.empty()) {
        std::ofstream out(folder_ + "/entries", std::ios::trunc);
        for (const ReaderEntry& entry : entries_) {
            out << "FRIENDLYNAME \"" << entry.friendlyName << "\"\n"
                << "DEVICENAME   " << entry.deviceName << "\n"
                << "LIBPATH      " << entry.libraryPath << "\n\n";
        }
    }
    const std::string file = folder_ + "/vpcd";
    // After restart(false) the file of the earlier run is still in the folder and would bring the
    // vpcd readers back, so it is deleted.
    if (!withReaders_) {
        std::remove(file.c_str());
        return;
    }
    char channel[16];
    // The port is written as four hexadecimal digits: 35963 becomes 0x8C7B.
    std::snprintf(channel, sizeof channel, "0x%04X", port_);
    std::ofstream out(file, std::ios::trunc);
    out << "FRIENDLYNAME \"Virtual PCD\"\n"
        << "DEVICENAME   /dev/null:" << channel << "\n"
        << "LIBPATH      /usr/lib/pcsc/drivers/serial/libifdvpcd.so\n"
        << "CHANNELID    " << channel << "\n";
}

void PcscDaemon::start()
{
    if (running()) {
        return;
    }
    if (exists(kSocket)) {
        throw std::runtime_error("PcscDaemon: another pcscd runs here; start the tests through "
                                 "zs_pcscd_launcher");
    }
    writeConfiguration();
    // The arguments and the parent's id are prepared before the fork, so the child only has to
    // make a few system calls before it executes pcscd.
    const char* argv[] = {"pcscd", "-f", "-e", "-c", folder_.c_str(), nullptr};
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error(std::string("PcscDaemon: cannot start pcscd: ") +
                                 std::strerror(errno));
    }
    if (pid == 0) {
        // A test that crashes still takes its pcscd with it (the signal
        // follows the starting thread, so start it from a thread that lives
        // as long as the daemon).
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl() took effect, no signal will come. The child then has a
        // different parent and ends itself.
        if (getppid() != parent) {
            _exit(127);
        }
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
        }
        execvp("pcscd", const_cast<char**>(argv));
        // Reached only when pcscd could not be executed. _exit() skips the exit handlers and
        // stream buffers copied from the test. The parent notices through the socket wait, which
        // runs out after kWait.
        _exit(127);
    }
    pid_ = pid;
    if (!waitForSocket(true, kWait) ||
        !waitForReaderCount((withReaders_ ? 2 : 0) + entries_.size(), kWait)) {
        // Reaps the child and resets pid_, so that a failed start leaves the object stopped and
        // start() can be called again.
        stop();
        throw std::runtime_error("PcscDaemon: pcscd did not come up");
    }
}

void PcscDaemon::stop()
{
    if (!running()) {
        return;
    }
    // A pcscd that has already died by itself still counts as running until this point. It stays
    // unreaped, so its id cannot have passed to another process.
    kill(pid_, SIGTERM);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    // pcscd removes its socket on a clean end; a crashed one leaves it.
    if (!waitForSocket(false, std::chrono::milliseconds(2000))) {
        // A file left behind would make the next start() throw as if another pcscd were running.
        unlink(kSocket);
    }
}

void PcscDaemon::restart(bool withReaders)
{
    stop();
    withReaders_ = withReaders;
    start();
}

std::vector<std::string> PcscDaemon::readerNames()
{
    // The list stays empty when the service cannot be reached or a call fails, so callers cannot
    // tell that from a service without readers.
    std::vector<std::string> names;
    SCARDCONTEXT context = 0;
    if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) != SCARD_S_SUCCESS) {
        return names;
    }
    // The first call only asks for the length, the second fills the buffer.
    DWORD length = 0;
    if (SCardListReaders(context, nullptr, nullptr, &length) == SCARD_S_SUCCESS && length > 0) {
        std::string buffer(length, '\0');
        if (SCardListReaders(context, nullptr, buffer.data(), &length) == SCARD_S_SUCCESS) {
            // The names stand one after another, each ended by a zero, with one more zero after
            // the last. For the two vpcd readers of 17 characters each the length is 37: at goes
            // 0, 18, 36 and stops on the final zero.
            for (size_t at = 0; at < buffer.size() && buffer[at] != '\0';) {
                const size_t end = buffer.find('\0', at);
                names.push_back(buffer.substr(at, end - at));
                at = end + 1;
            }
        }
    }
    SCardReleaseContext(context);
    return names;
}

std::string PcscDaemon::readerName(int slot)
{
    return slot == 0 ? "Virtual PCD 00 00" : "Virtual PCD 00 01";
}

bool PcscDaemon::waitForCardState(const std::string& reader, bool present,
                                  std::chrono::milliseconds limit)
{
    SCARDCONTEXT context = 0;
    if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) != SCARD_S_SUCCESS) {
        return false;
    }
    const auto deadline = Clock::now() + limit;
    SCARD_READERSTATE state{};
    state.szReader = reader.c_str();
    // Unaware makes the first call return at once with the current state, so a card that is
    // already in or out is recognised without an event.
    state.dwCurrentState = SCARD_STATE_UNAWARE;
    bool done = false;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const LONG rc =
            SCardGetStatusChange(context, static_cast<DWORD>(left > 0 ? left : 0), &state, 1);
        if (rc != SCARD_S_SUCCESS) {
            break;
        }
        const bool hasCard = (state.dwEventState & SCARD_STATE_PRESENT) != 0;
        if (hasCard == present) {
            done = true;
            break;
        }
        // The state just seen becomes the known one, so the next call blocks until something
        // differs from it.
        state.dwCurrentState = state.dwEventState & ~SCARD_STATE_CHANGED;
    }
    SCardReleaseContext(context);
    return done;
}

} // namespace PcscFixture
