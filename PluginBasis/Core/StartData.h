#pragma once

#include "Common/Objects/HeapObjectPtr.h"
#include "Core/BrowserCallbacks.h"
#include "Dialog/AbstractPluginGui.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// The kinds of browser a host runs in; written to the trace.
namespace BrowserType {
inline constexpr int32_t InternetExplorer = 0; // the ActiveX host
inline constexpr int32_t Netscape = 1;         // the NPAPI host
inline constexpr int32_t NativeMessaging = 2;  // nativehost with a browser extension
} // namespace BrowserType

// What a host hands to PluginMain::startPlugin: the run's dialog, its three
// HTTP services, the kind of browser and its user-agent text (empty when
// the host knows none).
struct StartData {
    SecurityApi::HeapObjectPtr<AbstractPluginGui> dialog;
    BrowserCallbacks::HttpPostService httpPost;
    BrowserCallbacks::HttpGetService httpGet;
    BrowserCallbacks::HttpPostXmlService httpPostXml;
    int32_t browserType = BrowserType::NativeMessaging;
    std::string userAgent;
};

} // namespace ZeroradaRudazazUdozar
