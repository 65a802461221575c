#pragma once

#include "HttpMessage.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ZsFakeBrowser {

// A bank's web server for tests on 127.0.0.1 at a port of the system's
// choosing: it records every request and answers each as the test's
// script says. Every connection is served on a thread of its own.
class BankHttpServer {
public:
    struct Request {
        std::string method;
        std::string path;
        HttpMessage message;
    };
    struct Answer {
        int status = 200;
        std::string contentType = "text/html";
        std::string body;
        // Never answers; the connection stays open until the server stops.
        bool silent = false;
    };
    using Script = std::function<Answer(const Request&)>;

    // Without a script every request gets 200 with an empty page.
    explicit BankHttpServer(Script script = nullptr);
    // Closes the listener and every connection, and joins the threads.
    ~BankHttpServer();
    BankHttpServer(const BankHttpServer&) = delete;
    BankHttpServer& operator=(const BankHttpServer&) = delete;

    uint16_t port() const noexcept { return port_; }
    // "http://127.0.0.1:<port>" followed by the path.
    std::string url(const std::string& path) const;

    void setScript(Script script);
    std::vector<Request> requests() const;
    // The recorded requests to that path.
    std::vector<Request> requestsTo(const std::string& path) const;
    // Waits until that many requests reached the path; false when the
    // time ran out first.
    bool waitForRequests(const std::string& path, size_t count,
                         std::chrono::milliseconds timeout) const;

private:
    void acceptLoop();
    void serve(int connection);

    int listener_ = -1;
    uint16_t port_ = 0;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool stopping_ = false;
    Script script_;
    std::vector<Request> requests_;
    std::vector<int> connections_;
    std::vector<std::thread> threads_;
    std::thread acceptor_;
};

} // namespace ZsFakeBrowser
