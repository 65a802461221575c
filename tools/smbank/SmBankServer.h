#pragma once

#include "smbank/SmBank.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace SmBank {

// The bank's HTTP front: POST of a secMsgFromCard document to any path of
// 127.0.0.1:<port> is answered by the bank, one connection at a time, with
// "Connection: close". Answers allow any origin (and preflights), so that a
// page of another origin may post. A stall holds the connection until its
// time has passed or the server stops.
class Server {
public:
    // Listens on an ephemeral port of 127.0.0.1 (or the given one).
    explicit Server(std::shared_ptr<Bank> bank, uint16_t port = 0);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    uint16_t port() const noexcept { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/secmsg"; }
    // Connections served.
    size_t requests() const noexcept { return requests_; }

private:
    void serve();
    void handle(int connection);

    std::shared_ptr<Bank> bank_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<size_t> requests_{0};
    std::mutex mutex_;
    std::condition_variable stopped_;
    std::thread thread_;
};

// A small HTTP client for the tests that play the extension: one POST,
// the answer read to the end of the connection.
struct HttpAnswer {
    int status = 0; // 0: no answer (refused, closed, timed out)
    std::string statusText;
    std::string body;
};
HttpAnswer postXml(const std::string& url, const std::string& body, int timeoutSeconds);

} // namespace SmBank
