/*
 * Serves the scripted bank over a loopback socket and offers a matching one-shot client. The
 * constructor binds and listens, then starts a thread that accepts a connection, has it read,
 * answered and closed, and only then takes the next. A preflight is answered here, while a post
 * goes to the bank, whose answer gives the status and body or asks for the connection to be held.
 * The stop flag is shared with the destructor, which wakes a held connection and joins the thread
 * before the listening socket is closed. Client and server read messages with the same function
 * and differ only in whether the end of the connection may end the body.
 */
#include "smbank/SmBankServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace SmBank {

namespace {

// No test posts more than this.
constexpr size_t kLongestBody = 16 * 1024 * 1024;

bool sendAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; a SIGPIPE would end
        // the whole test process. A short write is normal, so the loop goes on from `done`.
        const ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// MalformedLength is kept apart from Closed because the peer is still there and the server can
// answer it with an error document.
enum class ReadResult { Read, Closed, MalformedLength };

// The value of a Content-Length header: decimal digits alone, at most
// kLongestBody; nothing for any other text.
std::optional<size_t> contentLengthOf(const std::string& text)
{
    const size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) {
        return std::nullopt;
    }
    // The text handed in is the rest of the head, so the value is cut at its own line end before
    // trailing blanks are trimmed.
    size_t end = text.find_first_of("\r\n", begin);
    if (end == std::string::npos) {
        end = text.size();
    }
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) {
        --end;
    }
    size_t length = 0;
    for (size_t i = begin; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        length = length * 10 + static_cast<size_t>(text[i] - '0');
        // Checked after each digit, so `length` stays within kLongestBody before the next
        // multiplication by ten and cannot overflow, however many digits come.
        if (length > kLongestBody) {
            return std::nullopt;
        }
    }
    return length;
}

// Reads a request or answer: the head up to the blank line and a body of
// Content-Length bytes (to the end of the connection without one, when
// `toEnd`).
ReadResult readMessage(int fd, std::string& head, std::string& body, bool toEnd)
{
    std::string data;
    char buffer[4096];
    size_t headEnd = std::string::npos;
    size_t length = 0;
    bool haveLength = false;
    for (;;) {
        // The 4 is the blank line's "\r\n\r\n": with headEnd at 100 and a length of 20, the
        // message is complete at 124 bytes.
        if (headEnd != std::string::npos && haveLength && data.size() >= headEnd + 4 + length) {
            break;
        }
        // A request without a length has no body (a browser's preflight),
        // and its sender keeps the connection open for the answer.
        if (headEnd != std::string::npos && !haveLength && !toEnd) {
            break;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // The end of the connection, or a receive timeout, completes a message only when its
            // head has arrived; before that there is nothing to answer and the result is Closed.
            if (headEnd != std::string::npos && (toEnd || !haveLength)) {
                break;
            }
            return ReadResult::Closed;
        }
        data.append(buffer, static_cast<size_t>(n));
        if (headEnd == std::string::npos) {
            // Searched in all the data so far, not just in the new piece, because the blank line
            // may be split between two receives.
            headEnd = data.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                std::string lower = data.substr(0, headEnd);
                for (char& c : lower) {
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                }
                const size_t at = lower.find("content-length:");
                if (at != std::string::npos) {
                    // "content-length:" is 15 characters long, so the value starts right after the
                    // colon. The head was lowered first because header names are case-insensitive.
                    const std::optional<size_t> given = contentLengthOf(lower.substr(at + 15));
                    if (!given) {
                        head = data.substr(0, headEnd);
                        return ReadResult::MalformedLength;
                    }
                    length = *given;
                    haveLength = true;
                }
            }
        }
    }
    head = data.substr(0, headEnd);
    // With a length, bytes beyond it are dropped; without one, the body is whatever followed the
    // head.
    body = data.substr(headEnd + 4, haveLength ? length : std::string::npos);
    return ReadResult::Read;
}

const char* reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 500:
        return "Internal Server Error";
    default:
        return "Error";
    }
}

} // namespace

Server::Server(std::shared_ptr<Bank> bank, uint16_t port) : bank_(std::move(bank))
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) {
        throw std::runtime_error("smbank: no socket");
    }
    // Allows a fixed port to be bound again while closed connections of an earlier run still
    // linger on it.
    const int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ::close(listener_);
        throw std::runtime_error("smbank: cannot listen on 127.0.0.1");
    }
    // With port 0 the system picks a free port, and getsockname has put it into `address`; url()
    // depends on this value.
    port_ = ntohs(address.sin_port);
    // Started last, when the listener and port are set, since serve() uses the listener at once.
    thread_ = std::thread([this] { serve(); });
}

Server::~Server()
{
    {
        // The flag is atomic, yet it is set under the mutex: otherwise the change and its
        // notification could fall between the check and the sleep in handle(), and a stall would
        // run its full time.
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
    ::shutdown(listener_, SHUT_RDWR);
    // The join comes before the close, so serve() never polls a descriptor number that has been
    // closed and perhaps reused.
    thread_.join();
    ::close(listener_);
}

void Server::serve()
{
    while (!stopping_) {
        pollfd entry{listener_, POLLIN, 0};
        // The 200 ms limit makes the loop look at stopping_ again even when no connection comes.
        if (::poll(&entry, 1, 200) <= 0) {
            continue;
        }
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            continue;
        }
        ++requests_;
        handle(connection);
        ::close(connection);
    }
}

void Server::handle(int connection)
{
    std::string head;
    std::string body;
    const ReadResult read = readMessage(connection, head, body, false);
    if (read == ReadResult::Closed) {
        return;
    }
    // The extension fetches with the page's credentials, which a wildcard
    // origin does not admit: the caller's own origin is allowed.
    std::string origin = "*";
    std::string lower = head;
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // `lower` has the same length as `head`, so offsets found in one hold in the other, and the
    // origin is taken with its case kept. The 9 covers the line break and "origin:"; the search
    // for the end skips that first line break.
    if (const size_t at = lower.find("\r\norigin:"); at != std::string::npos) {
        const size_t end = head.find("\r\n", at + 2);
        origin = head.substr(at + 9, end == std::string::npos ? std::string::npos : end - at - 9);
        origin.erase(0, origin.find_first_not_of(' '));
    }
    const std::string cors = "Access-Control-Allow-Origin: " + origin +
                             "\r\nAccess-Control-Allow-Credentials: true\r\n"
                             "Access-Control-Allow-Methods: POST, OPTIONS\r\n"
                             "Access-Control-Allow-Headers: Content-Type\r\n";
    // Answered without asking the bank, so a preflight uses up no step of the script.
    if (head.rfind("OPTIONS ", 0) == 0) {
        sendAll(connection, "HTTP/1.1 204 No Content\r\n" + cors +
                                "Content-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    const Answer answer = read == ReadResult::MalformedLength
                              ? bank_->refuse("the request's Content-Length is malformed")
                              : bank_->answer(body);
    if (answer.holdSeconds > 0) {
        std::unique_lock<std::mutex> lock(mutex_);
        // Returns when the time is up or the server stops; either way serve() then closes the
        // connection with nothing sent.
        stopped_.wait_for(lock, std::chrono::seconds(answer.holdSeconds),
                          [this] { return stopping_.load(); });
        return;
    }
    sendAll(connection,
            "HTTP/1.1 " + std::to_string(answer.status) + " " + reasonOf(answer.status) + "\r\n" +
                cors + "Content-Type: text/xml; charset=utf-8\r\nContent-Length: " +
                std::to_string(answer.body.size()) + "\r\nConnection: close\r\n\r\n" + answer.body);
}

HttpAnswer postXml(const std::string& url, const std::string& body, int timeoutSeconds)
{
    // The status stays 0 on every path that gets no readable answer, which is how callers tell
    // that from an HTTP error.
    HttpAnswer answer;
    // Only http://127.0.0.1:<port>/<path>: the tests talk to smbank alone.
    const std::string prefix = "http://127.0.0.1:";
    if (url.rfind(prefix, 0) != 0) {
        answer.statusText = "not a local address";
        return answer;
    }
    const size_t slash = url.find('/', prefix.size());
    const auto port = static_cast<uint16_t>(std::stoi(url.substr(prefix.size(), slash)));
    const std::string path = slash == std::string::npos ? "/" : url.substr(slash);

    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return answer;
    }
    // The limit applies to each receive, not to the exchange as a whole; zero or a negative value
    // means 60 seconds.
    timeval limit{timeoutSeconds > 0 ? timeoutSeconds : 60, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string head;
    std::string content;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        sendAll(fd, "POST " + path +
                        " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                        "Content-Type: text/xml; charset=UTF-8\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body) &&
        readMessage(fd, head, content, true) == ReadResult::Read) {
        // "HTTP/1.1 200 OK"
        const size_t space = head.find(' ');
        // For "HTTP/1.1 200 OK" the spaces are at 8 and 12: atoi reads 200 and stops at the second
        // space, and the text after it is "OK".
        const size_t second = head.find(' ', space + 1);
        const size_t lineEnd = head.find("\r\n");
        if (space != std::string::npos) {
            answer.status = std::atoi(head.c_str() + space + 1);
            answer.statusText =
                second == std::string::npos ? "" : head.substr(second + 1, lineEnd - second - 1);
            answer.body = content;
        }
    }
    ::close(fd);
    return answer;
}

} // namespace SmBank
