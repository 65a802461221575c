// The HTTP relay of the native host: a mode's HTTP services become events
// to the browser extension, which performs the requests; the answer of an
// XML POST comes back as "receiveHttpPostXmlResponse".
#include "NativeServiceMain.h"

#include "EventMessage.h"

#include "Core/Tools.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>

namespace ZeroradaRudazazUdozar {

void NativeServiceMain::httpGet(BrowserCallbacks::HttpGetParams params)
{
    Json::Value data(Json::objectValue);
    data["target"] = params.target;
    data["url"] = params.url;
    sendEvent("sendHttpGetRequest", std::move(data));
}

void NativeServiceMain::httpPost(BrowserCallbacks::HttpPostParams params)
{
    Json::Value data(Json::objectValue);
    data["target"] = params.target;
    data["url"] = params.url;
    // The body may hold any bytes; JSON texts may not.
    data["data"] = base64Encode(params.data);
    data["contentType"] = params.contentType;
    data["additionalHeaderLine"] = params.additionalHeaderLine;
    if (!params.tracedData) {
        sendEvent("sendHttpPostRequest", std::move(data));
        return;
    }
    // The trace gets the body with its secrets (TANs, session tokens) masked.
    Json::Value traced = data;
    traced["data"] = base64Encode(*params.tracedData);
    messageService_->sendMasked(makeEventMessage("sendHttpPostRequest", std::move(data)),
                                makeEventMessage("sendHttpPostRequest", std::move(traced)));
}

void NativeServiceMain::httpPostXml(BrowserCallbacks::HttpPostXmlParams params)
{
    // One request at a time: a request still in flight is forgotten, its
    // record never completed and its step never run.
    pendingResult_ = params.result;
    pendingCallback_ = params.callback;
    // Every request has its deadline; one of 0 seconds has passed at once,
    // as the plug-in hosts' timer of 0 ms fires at once.
    pendingDeadline_ = std::chrono::steady_clock::now() +
                       std::chrono::seconds(std::max<int32_t>(params.timeoutSeconds, 0));

    Json::Value data(Json::objectValue);
    data["url"] = params.url;
    data["data"] = params.data;
    data["additionalHeaderLine"] = params.additionalHeaderLine;
    // The extension gives up its request then; the host's own deadline
    // below ends the wait even if the extension never answers.
    data["timeoutSeconds"] = params.timeoutSeconds;
    sendEvent("sendHttpPostXmlRequest", std::move(data));
}

void NativeServiceMain::handleHttpPostXmlResponse(const Json::Value& eventData)
{
    if (!pendingResult_) {
        // Nothing in flight: a second answer, or one that came after the
        // deadline had already ended the wait.
        return;
    }
    const Json::Value& timedOut = eventData["timedOut"];
    if (timedOut.isBool() && timedOut.asBool()) {
        expireHttpPostXml();
        return;
    }
    const Json::Value& status = eventData["status"];
    if (status.isInt() && status.asInt() == 200) {
        pendingResult_->finished = true;
        pendingResult_->successful = true;
        const Json::Value& body = eventData["data"];
        pendingResult_->responseText = body.isNull() ? std::string() : body.asString();
    } else {
        const Json::Value& textStatus = eventData["textStatus"];
        const Json::Value& errorThrown = eventData["errorThrown"];
        pendingResult_->finished = true;
        pendingResult_->successful = false;
        pendingResult_->errorText =
            "Request failed: " + (textStatus.isNull() ? std::string() : textStatus.asString()) +
            " - " + (errorThrown.isNull() ? std::string() : errorThrown.asString());
    }
    pendingResult_ = nullptr;
    pendingDeadline_.reset();

    // Taken out first: the step may start the next XML POST, which then
    // stays pending with its own step.
    GuiButtonCallbackPtr callback = std::move(pendingCallback_);
    pendingCallback_.reset();
    callback.invoke();
}

bool NativeServiceMain::waitForNextMessage()
{
    while (pendingDeadline_) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            *pendingDeadline_ - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        constexpr int64_t kLongestWait = 60000; // the clock is read again after each
        if (messageService_->waitForInput(
                static_cast<int32_t>(std::min<int64_t>(left.count(), kLongestWait)))) {
            return true;
        }
    }
    return true;
}

void NativeServiceMain::expireHttpPostXml()
{
    pendingDeadline_.reset();
    if (!pendingResult_) {
        return;
    }
    logInfo("XML POST request not answered in time");
    pendingResult_->finished = false;
    pendingResult_->successful = false;
    pendingResult_ = nullptr;
    GuiButtonCallbackPtr callback = std::move(pendingCallback_);
    pendingCallback_.reset();
    callback.invoke();
}

} // namespace ZeroradaRudazazUdozar
