/*
 * Runs a Unix socket server that passes requests to emulated readers. One thread accepts
 * connections and starts a further thread for each, which reads a header and payload, lets the
 * chosen reader handle them and writes the answer back. A connection must name its reader with
 * Hello before other operations reach one. The reader map is filled before the first thread starts
 * and not changed afterwards, so threads search it without the lock. Shutdown wakes the threads,
 * joins them and only then closes their descriptors.
 */
#include "pcscdriver/ReaderServer.h"

#include <ifdhandler.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace PcscDriver {

ReaderServer::ReaderServer(const std::vector<std::string>& profiles)
{
    for (const std::string& name : profiles) {
        const ReaderProfile* profile = findProfile(name);
        if (profile == nullptr) {
            throw std::invalid_argument("ReaderServer: no reader profile " + name);
        }
        // A profile named twice still gets one reader, as the later one replaces the earlier under
        // the same key.
        readers_[name] = std::make_unique<EmulatedReader>(*profile);
    }
    char folder[] = "/tmp/zs-pcscdriver-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        throw std::runtime_error("ReaderServer: no socket folder");
    }
    folder_ = folder;
    socketPath_ = folder_ + "/readers";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path has 33 characters, so with its terminating zero it takes 34 bytes and fits in
    // sun_path.
    std::memcpy(address.sun_path, socketPath_.c_str(), socketPath_.size() + 1);
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0 ||
        bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 16) != 0 || pipe2(wake_, O_CLOEXEC) != 0) {
        if (listener_ >= 0) {
            close(listener_);
        }
        rmdir(folder_.c_str());
        throw std::runtime_error("ReaderServer: cannot listen on " + socketPath_);
    }
    // Started last, so the thread finds every member ready and no exception above can leave a
    // running thread behind.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

ReaderServer::~ReaderServer()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        // Shutdown makes a blocked read in serve return, while the descriptor number stays
        // reserved until its thread is joined.
        for (const int fd : connections_) {
            shutdown(fd, SHUT_RDWR);
        }
    }
    const char wake = 1;
    if (write(wake_[1], &wake, 1) < 0) {
        // The acceptor also ends when the listener is shut down.
        shutdown(listener_, SHUT_RDWR);
    }
    // The acceptor goes first because it is what adds to servers_; after this join the list can be
    // walked without the lock.
    acceptor_.join();
    for (std::thread& server : servers_) {
        server.join();
    }
    for (const int fd : connections_) {
        close(fd);
    }
    close(listener_);
    close(wake_[0]);
    close(wake_[1]);
    unlink(socketPath_.c_str());
    rmdir(folder_.c_str());
}

std::string ReaderServer::deviceName(const std::string& profile) const
{
    return socketPath_ + ":" + profile;
}

std::string ReaderServer::libraryPath()
{
    return ZS_PCSCDRIVER_LIBRARY;
}

EmulatedReader& ReaderServer::reader(const std::string& profile)
{
    const auto it = readers_.find(profile);
    if (it == readers_.end()) {
        throw std::invalid_argument("ReaderServer: no reader of profile " + profile);
    }
    return *it->second;
}

void ReaderServer::acceptLoop()
{
    for (;;) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            continue;
        }
        // Looked at before the listener, so a stop request wins over a waiting connection.
        if (fds[1].revents != 0) {
            return;
        }
        const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        // The destructor may have walked connections_ between the accept and this lock. A
        // connection added now would miss its shutdown and block the join.
        if (stopping_) {
            close(fd);
            return;
        }
        connections_.push_back(fd);
        servers_.emplace_back([this, fd] { serve(fd); });
    }
}

void ReaderServer::serve(int socket)
{
    EmulatedReader* reader = nullptr;
    Bytes payload;
    Bytes answer;
    for (;;) {
        RequestHeader request{};
        // The length is checked before the payload is allocated, so a bad header cannot ask for
        // more than kMaxPayload.
        if (!receiveAll(socket, &request, sizeof request) || request.length > kMaxPayload) {
            return;
        }
        payload.assign(request.length, 0);
        if (request.length > 0 && !receiveAll(socket, payload.data(), payload.size())) {
            return;
        }
        const auto op = static_cast<Op>(request.op);
        // This result stands when an operation arrives before a successful Hello.
        int32_t result = IFD_COMMUNICATION_ERROR;
        answer.clear();
        if (op == Op::Hello) {
            const auto it = readers_.find(std::string(payload.begin(), payload.end()));
            if (it != readers_.end()) {
                reader = it->second.get();
                result = IFD_SUCCESS;
            } else {
                result = IFD_NO_SUCH_DEVICE;
            }
        } else if (reader != nullptr) {
            result = reader->handle(op, request.arg, payload, answer);
        }
        AnswerHeader header{result, static_cast<uint32_t>(answer.size())};
        if (!sendAll(socket, &header, sizeof header) ||
            (!answer.empty() && !sendAll(socket, answer.data(), answer.size()))) {
            return;
        }
    }
}

} // namespace PcscDriver
