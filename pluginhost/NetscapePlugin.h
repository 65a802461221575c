#pragma once

#include "Npapi.h"

#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Core/AsyncHttpResult.h"
#include "Core/BrowserCallbacks.h"
#include "Core/InputParameters.h"
#include "Core/PluginMain.h"
#include "Dialog/GuiButtonCallbackPtr.h"
#include "DrawnDialog/EventDispatcher.h"
#include "DrawnDialog/PluginGui.h"

#include <cstdint>
#include <list>
#include <string>

namespace ZeroradaRudazazUdozar {

// One embed element of the plug-in's type in a browser page: its page
// attributes, and from the first window on the window layer, the dialog and
// the mode object of its run. The browser's requests of the run go out
// through the instance (httpGet, httpPost, httpPostXml) and the answer of an
// XML POST comes back to it as a stream. Owned by the registry by plain
// pointer; the services bound to it hold it weakly. Browser thread only.
class NetscapePlugin : public SecurityApi::HeapObject {
public:
    explicit NetscapePlugin(NPP instance);
    ~NetscapePlugin() override;

    // The attributes whose names are plug-in parameters (in any case), the
    // numbered new bank keys and order data.
    void copyAttributes(int16_t count, char* names[], char* values[]);
    // Both at least 1, else the page gets error 902 at once and the instance
    // takes no window.
    void checkSize(const std::string& width, const std::string& height);
    NPError setWindow(const NPWindow* window);

    void httpGet(BrowserCallbacks::HttpGetParams params);
    void httpPost(BrowserCallbacks::HttpPostParams params);
    void httpPostXml(BrowserCallbacks::HttpPostXmlParams params);
    // Null target: the answer comes back to the instance as a stream.
    void postUrl(const std::string* target, const std::string& url, const std::string& data,
                 const std::string& contentType, const std::string& additionalHeaderLine);

    // Only the stream of the XML POST still waited for (by its notification
    // data) fills the answer: an answer whose status line (in the stream's
    // headers) is not one of success ends it as a communication error. Any
    // other stream, such as the late answer of a replaced XML POST, is
    // taken and its bytes are dropped.
    void newStream(const NPStream* stream);
    void write(const NPStream* stream, const char* bytes, int32_t length);
    void urlNotify(NPReason reason, void* notifyData);

    // Stops the dialog's worker (a late one goes to the thread finisher with
    // the mode object and the dialog); nothing without a dialog.
    void performExit();

    bool isFailed() const noexcept { return failed_; }
    NPP getInstance() const noexcept { return instance_; }
    const SecurityApi::HeapObjectPtr<InputParameters>& getInputParameters() const noexcept
    {
        return inputParameters_;
    }
    const SecurityApi::HeapObjectPtr<PluginMain>& getMain() const noexcept { return main_; }
    const SecurityApi::HeapObjectPtr<EventDispatcher>& getEventDispatcher() const noexcept
    {
        return eventDispatcher_;
    }
    const SecurityApi::HeapObjectPtr<PluginGui>& getDialog() const noexcept { return dialog_; }

    // The first attribute with that name ignoring case whose name and
    // value are set; null when there is none.
    static const char* findAttributeValue(int16_t count, char* names[], char* values[],
                                          const std::string& name);
    // Upper-case comparison that holds only when both end together.
    static bool equalsIgnoreCase(const char* left, const std::string& right);
    // The POST buffer: header lines ended by a line feed alone, an empty
    // line, the data.
    static std::string postBuffer(const std::string& data, const std::string& contentType,
                                  const std::string& additionalHeaderLine);

private:
    // What a request's notification belongs to: each request has its own
    // number, handed to the browser as its notification data, never used
    // again by this instance.
    struct Request {
        uintptr_t id = 0;
        bool xmlPost = false;
    };

    void startRun(const NPWindow& window);
    // Forgets the requests of a run that is over: their notifications, if
    // they still come, find nothing.
    void forgetRequests();
    void doNothing() {}
    uintptr_t addRequest(bool xmlPost);
    void dropRequest(uintptr_t id);
    void logError(const std::string& text) const;
    // Fills the pending result and completes the dialog's wait, unless the
    // dialog has given up waiting: the worker owns the result from then on.
    void completeXmlPost(bool successful, std::string text);
    // Nothing collected yet: bytes and status of the answer.
    void clearAnswer() noexcept;
    bool isPendingAnswer(const NPStream* stream) const noexcept;

    NPP instance_;
    SecurityApi::HeapObjectPtr<InputParameters> inputParameters_;
    SecurityApi::HeapObjectPtr<PluginMain> main_;
    SecurityApi::HeapObjectPtr<EventDispatcher> eventDispatcher_;
    SecurityApi::HeapObjectPtr<PluginGui> dialog_;
    std::string responseBuffer_;
    SecurityApi::HeapObjectPtr<AsyncHttpResult> pendingResult_;
    GuiButtonCallbackPtr pendingCompletion_;
    bool failed_ = false;
    // The requests whose notification has not come yet, and the XML POST
    // whose notification completes the pending result (none once it did).
    std::list<Request> requests_;
    uintptr_t lastRequestId_ = 0;
    uintptr_t pendingRequest_ = 0;
    // The answer stream of the XML POST came with an error status.
    bool answerStatusFailed_ = false;
    BrowserCallbacks::HttpGetService httpGetService_;
    BrowserCallbacks::HttpPostService httpPostService_;
    BrowserCallbacks::HttpPostXmlService httpPostXmlService_;
    SecurityApi::HeapObjectPtr<SecurityApi::Callback<SecurityApi::NullType>> nothingService_;
};

} // namespace ZeroradaRudazazUdozar
