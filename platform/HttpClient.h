#pragma once

#include "platform/HttpMessage.h"

#include <mutex>
#include <string>
#include <vector>

namespace Platform {

struct HttpResponse {
    // False when no answer came: no connection, or the connection ended
    // before the whole answer.
    bool answered = false;
    int status = 0;
    HttpMessage message;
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

private:
    void closeSocket();

    std::mutex mutex_;
    int socket_ = -1;
    bool cancelled_ = false;
    std::string unsent_;
};

} // namespace Platform
