#pragma once

#include "Common/Objects/HeapObject.h"
#include "Core/BrowserCallbacks.h"
#include "Core/StartData.h"
#include "Dialog/Task.h"

namespace ZeroradaRudazazUdozar {

// Carries a mode's browser requests to the window thread. The host's three
// HTTP services may only be called there, while a mode calls its services
// on its worker thread: the wrapper gives the mode three services of its
// own, each of which queues a task with a copy of the request for the
// host's service and returns at once. The services hold the wrapper weakly:
// once it is gone, or once its queue is, a request reaches nobody.
class BrowserCallbacksWrapper : public SecurityApi::HeapObject {
public:
    BrowserCallbacksWrapper(TaskPoster taskPoster, BrowserCallbacks::HttpGetService httpGet,
                            BrowserCallbacks::HttpPostService httpPost,
                            BrowserCallbacks::HttpPostXmlService httpPostXml);
    ~BrowserCallbacksWrapper() override;

    // The queued services, for the mode.
    const BrowserCallbacks::HttpGetService& getHttpGet() const noexcept { return queuedGet_; }
    const BrowserCallbacks::HttpPostService& getHttpPost() const noexcept { return queuedPost_; }
    const BrowserCallbacks::HttpPostXmlService& getHttpPostXml() const noexcept
    {
        return queuedPostXml_;
    }
    // Hands the queued services to a run's start.
    void fill(StartData& startData) const;

    void httpGet(BrowserCallbacks::HttpGetParams params);
    void httpPost(BrowserCallbacks::HttpPostParams params);
    void httpPostXml(BrowserCallbacks::HttpPostXmlParams params);

private:
    BrowserCallbacks::HttpGetService hostGet_;
    BrowserCallbacks::HttpPostService hostPost_;
    BrowserCallbacks::HttpPostXmlService hostPostXml_;
    TaskPoster taskPoster_;
    BrowserCallbacks::HttpGetService queuedGet_;
    BrowserCallbacks::HttpPostService queuedPost_;
    BrowserCallbacks::HttpPostXmlService queuedPostXml_;
};

} // namespace ZeroradaRudazazUdozar
