#pragma once

#include "HttpMessage.h"

#include "platform/HttpClient.h"

namespace ZsFakeBrowser {

// The browser's HTTP/1.1 client is the platform's client to the local host.
using Platform::HttpClient;
using Platform::HttpResponse;

} // namespace ZsFakeBrowser
