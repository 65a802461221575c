#pragma once

#include "platform/HttpMessage.h"

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Platform {

struct HttpResponse {
    // False when no answer came: no connection, or the connection ended
    // before the whole answer.
    bool answered = false;
    int status = 0;
    HttpMessage message;
};

// What receive() has taken of an answer so far; one for each request.
struct HttpReception {
    std::string received;
    std::optional<HttpHead> head;
    size_t wanted = std::string::npos;
};

// An HTTP/1.1 client to the local host: one request per connection, answers
// with a length or ended by the server's close. Blocking; cancel() from
// another thread ends a request that waits.
class HttpClient {
public:
    HttpClient() = default;
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // `headerLines` are sent as given ("Name: value"), after Host and
    // User-Agent and before Content-Length (for a body) and Connection.
    HttpResponse send(const std::string& method, const HttpUrl& url,
                      const std::vector<std::string>& headerLines, const std::string& body,
                      const std::string& userAgent);
    void cancel();

    // send() in two halves, for a caller that must not wait: start()
    // connects and hands the socket what it takes at once, without waiting
    // for the server to read (false when no connection was made); finish()
    // sends the rest and waits for the answer. Either may run on another
    // thread than the other.
    bool start(const std::string& method, const HttpUrl& url,
               const std::vector<std::string>& headerLines, const std::string& body,
               const std::string& userAgent);
    HttpResponse finish();
    // finish() for a caller that waits on the socket itself, among other
    // work (a message loop): sends and reads what the socket takes and
    // holds now, and gives the response once it is whole; none while more
    // is to come, when socket() is to be waited on, for writing while
    // sending() says so. Neither waits. A whole answer leaves the socket
    // open until the client ends or starts again, so that its caller
    // closes it when nothing waits for it.
    std::optional<HttpResponse> receive(HttpReception& reception);
    int socket();
    bool sending();

private:
    void closeSocket();
    // The socket and the bytes not yet sent, which the caller now owns.
    std::pair<int, std::string> takeUnsent();

    std::mutex mutex_;
    int socket_ = -1;
    bool cancelled_ = false;
    std::string unsent_;
};

} // namespace Platform
