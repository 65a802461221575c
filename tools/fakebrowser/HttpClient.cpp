/*
 * Blocks the calling thread until a started request is answered, alternating between the client's
 * own progress and a sleep in poll.
 */
#include "HttpClient.h"

#include <poll.h>

#include <cerrno>
#include <optional>
#include <utility>

namespace ZsFakeBrowser {

HttpResponse awaitAnswer(HttpClient& client)
{
    Platform::HttpReception reception;
    for (;;) {
        if (std::optional<HttpResponse> response = client.receive(reception)) {
            return std::move(*response);
        }
        pollfd watched{client.socket(), static_cast<short>(client.sending() ? POLLOUT : POLLIN), 0};
        // A signal only restarts the round; another poll failure returns a default-constructed
        // response.
        if (::poll(&watched, 1, -1) < 0 && errno != EINTR) {
            return HttpResponse{};
        }
    }
}

} // namespace ZsFakeBrowser
