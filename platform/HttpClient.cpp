/*
 * Sends one HTTP request over a fresh loopback connection and collects the answer. start()
 * connects, writes what the socket takes at once and keeps the rest in unsent_; then either
 * finish() blocks until the answer is there, or receive() is called repeatedly and returns
 * whenever it would have to wait. Both add chunks to an HttpReception until the announced length
 * has come or the stream ends. mutex_ guards socket_, cancelled_ and unsent_ but is not held
 * during network calls that wait, so cancel() can get in from another thread.
 */
#include "platform/HttpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

namespace Platform {

namespace {

// Blocks until the whole string is handed to the socket. MSG_NOSIGNAL turns a write to a closed
// connection into an error return; without it SIGPIPE could end the process.
bool sendAll(int socket, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

enum class SendEnd { All, WouldBlock, Failed };

// Sends `bytes` from `sent` on, as far as the socket takes them without
// waiting for the peer to read; `sent` says how far it got.
SendEnd sendWithoutWaiting(int fd, const std::string& bytes, size_t& sent)
{
    while (sent < bytes.size()) {
        const ssize_t n =
            ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return SendEnd::WouldBlock;
        }
        if (n <= 0) {
            return SendEnd::Failed;
        }
        sent += static_cast<size_t>(n);
    }
    return SendEnd::All;
}

// Whether the announced length has come whole.
bool receivedWhole(const HttpReception& reception)
{
    // wanted stays npos for an answer without a length, so this stays false and only the end of
    // the stream completes it. bodyStart never exceeds the bytes received, so the subtraction
    // cannot wrap: 27 bytes received with the body at 25 and 2 wanted is whole.
    return reception.head && reception.wanted != std::string::npos &&
           reception.received.size() - reception.head->bodyStart >= reception.wanted;
}

void addReceived(HttpReception& reception, const char* bytes, size_t count)
{
    reception.received.append(bytes, count);
    if (reception.head) {
        return;
    }
    // A head may arrive split over several chunks, so everything received is parsed again until
    // its blank line is there.
    reception.head = parseHead(reception.received);
    if (reception.head) {
        const std::string length = reception.head->message.header("content-length");
        if (!length.empty()) {
            size_t value = 0;
            std::from_chars(length.data(), length.data() + length.size(), value);
            reception.wanted = value;
        }
    }
}

// The answer of a reception that has its head.
HttpResponse answeredResponse(const HttpReception& reception)
{
    HttpResponse response;
    response.message = reception.head->message;
    // Cuts off bytes past the announced length; with npos the body is all that came.
    response.message.body = reception.received.substr(reception.head->bodyStart, reception.wanted);
    const std::string& statusLine = response.message.startLine;
    const size_t blank = statusLine.find(' ');
    if (blank != std::string::npos) {
        // Reading starts behind the first blank and stops where the number ends: "HTTP/1.1 200 OK"
        // gives 200. Without a number there the status stays 0.
        std::from_chars(statusLine.data() + blank + 1, statusLine.data() + statusLine.size(),
                        response.status);
    }
    response.answered = true;
    return response;
}

} // namespace

HttpClient::~HttpClient()
{
    cancel();
    // A request started and never finished leaves its socket to us.
    closeSocket();
}

void HttpClient::cancel()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    // Not reset anywhere, so after a cancel every later start() fails as well.
    cancelled_ = true;
    // Shut down, not closed: this wakes a thread blocked on the socket, while the descriptor stays
    // reserved and its number cannot be reused under that thread.
    if (socket_ >= 0) {
        ::shutdown(socket_, SHUT_RDWR);
    }
}

void HttpClient::closeSocket()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (socket_ >= 0) {
        ::close(socket_);
        socket_ = -1;
    }
    unsent_.clear();
}

bool HttpClient::start(const std::string& method, const HttpUrl& url,
                       const std::vector<std::string>& headerLines, const std::string& body,
                       const std::string& userAgent)
{
    // Drops what an earlier request left, such as the socket receive() keeps open after a whole
    // answer.
    closeSocket();
    // Nothing the caller hands over may change the request line or add
    // header lines: such a request is not sent at all.
    bool clean = isCleanUrl(url.path) && isCleanUrl(method) && !breaksHttpLine(userAgent);
    for (const std::string& line : headerLines) {
        clean = clean && !breaksHttpLine(line);
    }
    if (!clean) {
        return false;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // The check and the storing share one lock: a cancel() before it is seen here, and one
        // after it finds the socket in socket_.
        if (cancelled_) {
            ::close(fd);
            return false;
        }
        socket_ = fd;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(url.port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        closeSocket();
        return false;
    }

    std::string request = method + " " + url.path + " HTTP/1.1\r\nHost: " + url.host + ":" +
                          std::to_string(url.port) + "\r\nUser-Agent: " + userAgent + "\r\n";
    for (const std::string& line : headerLines) {
        request += line + "\r\n";
    }
    if (method == "POST") {
        request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    }
    // Asks the server to close after its answer, which marks the end of an answer without a
    // length.
    request += "Connection: close\r\n\r\n";
    request += body;
    // What the socket takes without waiting for the server to read.
    size_t sent = 0;
    if (sendWithoutWaiting(fd, request, sent) == SendEnd::Failed) {
        closeSocket();
        return false;
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    unsent_ = request.substr(sent);
    return true;
}

HttpResponse HttpClient::send(const std::string& method, const HttpUrl& url,
                              const std::vector<std::string>& headerLines, const std::string& body,
                              const std::string& userAgent)
{
    if (!start(method, url, headerLines, body, userAgent)) {
        return {};
    }
    return finish();
}

HttpResponse HttpClient::finish()
{
    HttpResponse response;
    auto [fd, unsent] = takeUnsent();
    if (fd < 0) {
        return response;
    }
    struct Closer {
        HttpClient& client;
        // Closes the socket on every way out below, failures included.
        ~Closer() { client.closeSocket(); }
    } closer{*this};
    if (!sendAll(fd, unsent)) {
        return response;
    }

    HttpReception reception;
    char chunk[16384];
    while (!receivedWhole(reception)) {
        const ssize_t n = ::recv(fd, chunk, sizeof(chunk), 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (!reception.head || reception.wanted != std::string::npos) {
                // Closed before the head or before the announced length.
                return response;
            }
            break;
        }
        addReceived(reception, chunk, static_cast<size_t>(n));
    }
    return answeredResponse(reception);
}

std::pair<int, std::string> HttpClient::takeUnsent()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    std::string unsent;
    // The swap leaves unsent_ empty, so the same bytes are not handed out twice.
    unsent.swap(unsent_);
    return {socket_, std::move(unsent)};
}

int HttpClient::socket()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return socket_;
}

bool HttpClient::sending()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return socket_ >= 0 && !unsent_.empty();
}

// An empty optional means more is to come; a response with answered false means the request has
// ended without an answer. The caller passes the same reception each time, since it carries the
// bytes between calls.
std::optional<HttpResponse> HttpClient::receive(HttpReception& reception)
{
    auto [fd, unsent] = takeUnsent();
    if (fd < 0) {
        return HttpResponse{};
    }
    size_t sent = 0;
    switch (sendWithoutWaiting(fd, unsent, sent)) {
    case SendEnd::All:
        break;
    case SendEnd::WouldBlock: {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Kept for the next call, and it makes sending() true, so that the caller waits for
        // writing. Reading starts only once the whole request is out.
        unsent_ = unsent.substr(sent);
        return std::nullopt;
    }
    case SendEnd::Failed:
        closeSocket();
        return HttpResponse{};
    }

    char chunk[16384];
    while (!receivedWhole(reception)) {
        const ssize_t n = ::recv(fd, chunk, sizeof(chunk), MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return std::nullopt;
        }
        if (n <= 0) {
            if (!reception.head || reception.wanted != std::string::npos) {
                // Closed before the head or before the announced length.
                closeSocket();
                return HttpResponse{};
            }
            break;
        }
        addReceived(reception, chunk, static_cast<size_t>(n));
    }
    return answeredResponse(reception);
}

} // namespace Platform
