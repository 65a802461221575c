/*
 * Passes each browser request through two callbacks. A mode calls one of the queued services,
 * which lands in httpGet, httpPost or httpPostXml here; that method pairs the request with the
 * matching host service in a task and hands the task to the poster. The host's service is not
 * called in these methods, so they have no result to give back.
 */
#include "BrowserCallbacksWrapper.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

namespace {

// Params is deduced from both the service and the request, so pairing a service with another kind
// of request does not compile.
template <class Params>
void queue(const TaskPoster& taskPoster,
           const SecurityApi::HeapObjectPtr<SecurityApi::Callback<Params>>& service, Params params)
{
    // With an empty poster the request is dropped and the caller is not told.
    if (taskPoster) {
        taskPoster->invoke(
            SecurityApi::makeHeapObject<Task::Impl1<Params>>(service, std::move(params)));
    }
}

} // namespace

BrowserCallbacksWrapper::BrowserCallbacksWrapper(TaskPoster taskPoster,
                                                 BrowserCallbacks::HttpGetService httpGet,
                                                 BrowserCallbacks::HttpPostService httpPost,
                                                 BrowserCallbacks::HttpPostXmlService httpPostXml)
    : hostGet_(std::move(httpGet)), hostPost_(std::move(httpPost)),
      hostPostXml_(std::move(httpPostXml)), taskPoster_(std::move(taskPoster)),
      queuedGet_(
          SecurityApi::makeCallback<BrowserCallbacksWrapper, BrowserCallbacks::HttpGetParams>(
              this, &BrowserCallbacksWrapper::httpGet)),
      queuedPost_(
          SecurityApi::makeCallback<BrowserCallbacksWrapper, BrowserCallbacks::HttpPostParams>(
              this, &BrowserCallbacksWrapper::httpPost)),
      queuedPostXml_(
          SecurityApi::makeCallback<BrowserCallbacksWrapper, BrowserCallbacks::HttpPostXmlParams>(
              this, &BrowserCallbacksWrapper::httpPostXml))
{
}

BrowserCallbacksWrapper::~BrowserCallbacksWrapper() = default;

void BrowserCallbacksWrapper::fill(StartData& startData) const
{
    // The run must get the queued services: with hostGet_ here the mode would call the host
    // directly on its own thread.
    startData.httpGet = queuedGet_;
    startData.httpPost = queuedPost_;
    startData.httpPostXml = queuedPostXml_;
}

void BrowserCallbacksWrapper::httpGet(BrowserCallbacks::HttpGetParams params)
{
    queue(taskPoster_, hostGet_, std::move(params));
}

void BrowserCallbacksWrapper::httpPost(BrowserCallbacks::HttpPostParams params)
{
    queue(taskPoster_, hostPost_, std::move(params));
}

void BrowserCallbacksWrapper::httpPostXml(BrowserCallbacks::HttpPostXmlParams params)
{
    queue(taskPoster_, hostPostXml_, std::move(params));
}

} // namespace ZeroradaRudazazUdozar
