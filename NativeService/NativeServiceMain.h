#pragma once

#include "BrowserGui.h"
#include "BrowserIoStream.h"
#include "ChunkedMessageService.h"

#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Threads/Mutex.h"
#include "Core/AsyncHttpResult.h"
#include "Core/BrowserCallbacks.h"
#include "Core/InputParameters.h"
#include "Core/Logger.h"
#include "Core/ModeTable.h"
#include "Core/PluginMain.h"
#include "Dialog/GuiButtonCallbackPtr.h"

#include <json/json.h>

#include <chrono>
#include <optional>
#include <span>
#include <string>

namespace ZeroradaRudazazUdozar {

// The native host's main object and its event loop. It reads one event at
// a time from the browser extension and handles it to completion before it
// reads the next: "startPlugin" starts the one plug-in run of the process
// (parameters, browser dialog, HTTP services, mode object), "stopPlugin"
// stops it, "getNativeHostInfo" is answered in every state,
// "receiveHttpPostXmlResponse" completes the XML POST in flight, and every
// other event of a running run goes to the dialog. Every step of the mode
// therefore runs on the thread that calls run().
//
// The loop ends when "stopPlugin" was handled, when the extension closes
// the channel, or on any failure; it traces the failure, releases the run
// and returns.
//
// The HTTP services of a run are relayed to the extension as events
// ("sendHttpGetRequest", "sendHttpPostRequest", "sendHttpPostXmlRequest");
// they return as soon as the event is sent.
class NativeServiceMain : public SecurityApi::HeapObject,
                          public SecurityApi::Logger::GenericInvoker<Logger> {
public:
    // The mode objects come from the main factory over `modes` (the
    // program's table; the test host passes one with a test mode). The
    // logger may be null: nothing is traced then.
    NativeServiceMain(SecurityApi::HeapObjectPtr<BrowserIoStream> stream,
                      SecurityApi::HeapObjectPtr<Logger> logger,
                      std::span<const ModeRow> modes = kModeTable);
    ~NativeServiceMain() override;

    // The event loop; returns when it has ended and the run is released.
    void run();

    // {"eventName": name, "eventData": data} through the channel.
    void sendEvent(const std::string& name, Json::Value data);

    // The HTTP services handed to the mode (bound weakly to this service).
    void httpGet(BrowserCallbacks::HttpGetParams params);
    void httpPost(BrowserCallbacks::HttpPostParams params);
    void httpPostXml(BrowserCallbacks::HttpPostXmlParams params);

    // The plug-in parameters of a "startPlugin": the "inputParameters"
    // object, whose members are the parameter names in lower case.
    static SecurityApi::HeapObjectPtr<InputParameters>
    readInputParameters(const Json::Value& inputParameters);

    // The run's objects; null before a run was started.
    const SecurityApi::HeapObjectPtr<BrowserGui>& getGui() const noexcept { return gui_; }
    const SecurityApi::HeapObjectPtr<PluginMain>& getPluginMain() const noexcept
    {
        return pluginMain_;
    }
    bool isRunning() const noexcept { return running_; }

private:
    void handleMessage(const Json::Value& message);
    void handleStartPlugin(const Json::Value& eventData);
    void handleStopPlugin();
    void sendNativeHostInfo();
    void handleHttpPostXmlResponse(const Json::Value& eventData);
    // False when the XML POST in flight reached its deadline before the
    // next message came.
    bool waitForNextMessage();
    // Completes the XML POST in flight as not finished and runs its step.
    void expireHttpPostXml();
    bool isStopRequested();
    void cleanup();

    SecurityApi::HeapObjectPtr<ChunkedMessageService> messageService_;
    SecurityApi::HeapObjectPtr<BrowserGui> gui_;
    SecurityApi::HeapObjectPtr<PluginMain> pluginMain_;
    bool running_ = false;
    SecurityApi::HeapObjectPtr<SecurityApi::Mutex> monitor_;
    bool stopRequested_ = false;
    SecurityApi::HeapObjectPtr<AsyncHttpResult> pendingResult_;
    GuiButtonCallbackPtr pendingCallback_;
    // The time by which the XML POST in flight must be answered; none when
    // no request is in flight.
    std::optional<std::chrono::steady_clock::time_point> pendingDeadline_;
    std::span<const ModeRow> modes_;
};

} // namespace ZeroradaRudazazUdozar
