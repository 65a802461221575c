#pragma once

#include "Common/Media/Callback.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Core/AsyncHttpResult.h"
#include "Dialog/GuiButtonCallbackPtr.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ZeroradaRudazazUdozar {

// The HTTP services a host offers a run. A mode never speaks HTTP itself:
// the result body goes to the page's return URL as a form POST into a frame,
// a cancel sends a frame to the cancel URL, and secure messaging exchanges
// XML documents with the bank's server. Each service is a counted callback
// that takes its parameter record by value and returns as soon as the
// request is handed on; the records are the same for every host.
namespace BrowserCallbacks {

// Load the URL into the named browser frame or window.
struct HttpGetParams {
    std::string target;
    std::string url;
};

// Post the body with that content type to the URL; the answer shows in the
// named frame.
struct HttpPostParams {
    std::string target;
    std::string url;
    std::string data; // any bytes
    std::string contentType;
    std::string additionalHeaderLine; // passed on unchanged
    // What a host that traces the request shows in place of `data`: the
    // body with its secrets masked. Without it nothing of the body is secret.
    std::optional<std::string> tracedData = std::nullopt;
};

// Post an XML document; the host fills `result` when the request ends and
// then runs `callback`. A copy shares the result and clones the step.
struct HttpPostXmlParams {
    std::string url;
    int32_t timeoutSeconds = 0;
    std::string data;
    std::string additionalHeaderLine;
    SecurityApi::HeapObjectPtr<AsyncHttpResult> result;
    GuiButtonCallbackPtr callback;
};

using HttpGetService = SecurityApi::HeapObjectPtr<SecurityApi::Callback<HttpGetParams>>;
using HttpPostService = SecurityApi::HeapObjectPtr<SecurityApi::Callback<HttpPostParams>>;
using HttpPostXmlService = SecurityApi::HeapObjectPtr<SecurityApi::Callback<HttpPostXmlParams>>;

} // namespace BrowserCallbacks

} // namespace ZeroradaRudazazUdozar
