#pragma once

#include "CPropExchange.h"

#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Core/BrowserCallbacks.h"
#include "Core/InputParameters.h"
#include "Core/PluginMain.h"
#include "DrawnDialog/EventDispatcher.h"
#include "DrawnDialog/PluginGui.h"
#include "platform/ComOle.h"
#include "platform/WindowSystem.h"

#include <memory>
#include <string>

namespace ZeroradaRudazazUdozar {

class COleControl;

// The work of an ActiveX control: its PARAM values, on the creation of its
// window the dialog, the mode object and the run, the keys it takes from the
// browser's message loop, and the browser's services for the run
// (navigation and XML POST). The control owns it; the services hold it
// weakly. Apartment thread only.
class ExplorerChipcardPluginCore : public SecurityApi::HeapObject {
public:
    explicit ExplorerChipcardPluginCore(COleControl* control);
    ~ExplorerChipcardPluginCore() override;

    void readParameters(CPropExchange& exchange);
    void onCreate();
    // Tab and Shift+Tab inside the dialog, Home, End and the arrow keys go
    // to the window with the keyboard focus; true when the message was sent
    // there.
    bool preTranslateMessage(const Platform::WindowMessage& message);

    void httpGet(BrowserCallbacks::HttpGetParams params);
    void httpPost(BrowserCallbacks::HttpPostParams params);
    void httpPostXml(BrowserCallbacks::HttpPostXmlParams params);
    void navigate(const std::string& url, const std::string& target, const std::string& data,
                  const std::string& contentType, const std::string& additionalHeaderLine);
    // Relative URLs against the page the control is in.
    std::string resolveUrl(const std::string& url) const;
    // A VT_ARRAY|VT_UI1 array of the bytes.
    static Com::HRESULT makePostData(const std::string& data, Com::VARIANT* result);

    // Null when there is none; the caller releases what it gets.
    Com::IWebBrowser2* getWebBrowser() const;
    Com::IMoniker* getContainerMoniker() const;
    // The URL's moniker, relative to the page's; null when none can be made.
    Com::IMoniker* createUrlMoniker(const std::string& url) const;

    const SecurityApi::HeapObjectPtr<InputParameters>& getInputParameters() const noexcept
    {
        return inputParameters_;
    }
    const SecurityApi::HeapObjectPtr<PluginGui>& getDialog() const noexcept { return dialog_; }
    const SecurityApi::HeapObjectPtr<PluginMain>& getMain() const noexcept { return main_; }

private:
    // Shared with the handler of the latest XML POST: true while its answer
    // is awaited, false once a newer POST started or the core went.
    std::shared_ptr<bool> currentXmlPost_;
    SecurityApi::HeapObjectPtr<PluginGui> dialog_;
    SecurityApi::HeapObjectPtr<EventDispatcher> eventDispatcher_;
    SecurityApi::HeapObjectPtr<InputParameters> inputParameters_;
    SecurityApi::HeapObjectPtr<PluginMain> main_;
    COleControl* control_;
    BrowserCallbacks::HttpGetService httpGetService_;
    BrowserCallbacks::HttpPostService httpPostService_;
    BrowserCallbacks::HttpPostXmlService httpPostXmlService_;
};

} // namespace ZeroradaRudazazUdozar
