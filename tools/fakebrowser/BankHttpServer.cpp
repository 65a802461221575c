/*
 * Serves HTTP over loopback sockets for tests: one thread accepts, and a thread per connection
 * reads a single request, asks the script for the answer, records the request and sends the reply.
 * mutex_ guards the script, the recorded requests, the open connections, the threads and the stop
 * flag; changed_ wakes both waitForRequests() and connections kept silent. The destructor ends it
 * all by shutting the sockets down, so that blocked threads return and can be joined.
 */
#include "BankHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <stdexcept>

namespace ZsFakeBrowser {

namespace {

std::string statusText(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// Loops because send() may take only part of the bytes. MSG_NOSIGNAL turns a closed peer into an
// error instead of a SIGPIPE, and on an error the rest is dropped without a report.
void sendAll(int socket, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        sent += static_cast<size_t>(n);
    }
}

} // namespace

BankHttpServer::BankHttpServer(Script script) : script_(std::move(script))
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) {
        throw std::runtime_error("no socket for the bank server");
    }
    const int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    // Port 0 lets the system choose a free port; getsockname() below writes the chosen one back
    // into address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener_, 64) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener_);
        throw std::runtime_error("the bank server cannot listen");
    }
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

BankHttpServer::~BankHttpServer()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        for (const int connection : connections_) {
            ::shutdown(connection, SHUT_RDWR);
        }
    }
    changed_.notify_all();
    ::shutdown(listener_, SHUT_RDWR);
    // The acceptor is joined first, because it alone adds to threads_. The list is then swapped
    // out and joined without the mutex, which serve() still needs to finish.
    acceptor_.join();
    ::close(listener_);
    std::vector<std::thread> threads;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        threads.swap(threads_);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

std::string BankHttpServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void BankHttpServer::setScript(Script script)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    script_ = std::move(script);
}

std::vector<BankHttpServer::Request> BankHttpServer::requests() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

std::vector<BankHttpServer::Request> BankHttpServer::requestsTo(const std::string& path) const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Request> found;
    for (const Request& request : requests_) {
        if (request.path == path) {
            found.push_back(request);
        }
    }
    return found;
}

// Counts all requests recorded so far, also those from before the call, so a count already reached
// returns at once.
bool BankHttpServer::waitForRequests(const std::string& path, size_t count,
                                     std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
        return static_cast<size_t>(
                   std::count_if(requests_.begin(), requests_.end(), [&](const Request& request) {
                       return request.path == path;
                   })) >= count;
    });
}

void BankHttpServer::acceptLoop()
{
    for (;;) {
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            return;
        }
        // Held from the test of stopping_ to the new thread: the destructor either finds this
        // connection in the list and shuts it down, or the loop sees the flag and closes it.
        const std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) {
            ::close(connection);
            return;
        }
        connections_.push_back(connection);
        threads_.emplace_back([this, connection] { serve(connection); });
    }
}

void BankHttpServer::serve(int connection)
{
    const int one = 1;
    ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    std::string received;
    std::optional<HttpHead> head;
    size_t wanted = 0;
    char chunk[16384];
    bool complete = false;
    while (!complete) {
        const ssize_t n = ::recv(connection, chunk, sizeof(chunk), 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        received.append(chunk, static_cast<size_t>(n));
        if (!head) {
            head = parseHead(received);
            if (head) {
                const std::string length = head->message.header("content-length");
                // wanted stays 0 when the value is no number, and the request is then complete
                // with its head.
                std::from_chars(length.data(), length.data() + length.size(), wanted);
            }
        }
        complete = head && received.size() - head->bodyStart >= wanted;
    }

    Answer answer;
    // Also covers a connection that ended before its request was complete: nothing is recorded or
    // sent.
    bool silent = true;
    if (complete) {
        Request request;
        request.message = head->message;
        request.message.body = received.substr(head->bodyStart, wanted);
        const std::string& start = request.message.startLine;
        // "GET /a HTTP/1.1" has its spaces at 3 and 6, which gives the method GET and the two
        // characters /a as path; a query string would stay in the path.
        const size_t first = start.find(' ');
        const size_t second = start.find(' ', first + 1);
        request.method = start.substr(0, first);
        request.path = first == std::string::npos ? std::string()
                                                  : start.substr(first + 1, second - first - 1);
        // Copied under the lock but run without it, so a script may take its time or call the
        // server's own methods.
        Script script;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            script = script_;
        }
        if (script) {
            answer = script(request);
        }
        silent = answer.silent;
        {
            // Recorded before the reply goes out, so a client that has its answer finds the
            // request in requests().
            const std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(std::move(request));
        }
        changed_.notify_all();
    }
    if (!silent) {
        sendAll(connection, "HTTP/1.1 " + std::to_string(answer.status) + " " +
                                statusText(answer.status) +
                                "\r\nContent-Type: " + answer.contentType +
                                "\r\nContent-Length: " + std::to_string(answer.body.size()) +
                                "\r\nConnection: close\r\n\r\n" + answer.body);
    } else {
        // Held open until the server stops.
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return stopping_; });
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Taken off the list before close(), since the system may reuse the number and the
        // destructor would then shut down a stranger's socket.
        connections_.erase(std::remove(connections_.begin(), connections_.end(), connection),
                           connections_.end());
    }
    ::close(connection);
}

} // namespace ZsFakeBrowser
