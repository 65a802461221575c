#pragma once

#include "HttpMessage.h"

#include "platform/HttpClient.h"

namespace ZsFakeBrowser {

// The browser's HTTP/1.1 client is the platform's client to the local host.
using Platform::HttpClient;
using Platform::HttpResponse;

// The whole answer to a request that `client.start()` sent, read as the
// socket brings it. The connection stays open until the client ends or
// starts again, so that the caller closes it once the answer has gone where
// it waits, as a browser's network stack does. A silent server keeps it
// waiting.
HttpResponse awaitAnswer(HttpClient& client);

} // namespace ZsFakeBrowser
