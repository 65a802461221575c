/*
 * Ties a control's life in the page to a plugin run. readParameters fills inputParameters_, which
 * onCreate hands to the dispatcher and the main object, so reading has to come before creation.
 * The run then calls back through the three services: GET and POST become browser navigations,
 * while XML POST goes out as an asynchronous moniker binding whose answer a handler takes to the
 * dialog. The destructor disowns an awaited answer and ends the run.
 */
#include "ExplorerChipcardPluginCore.h"

#include "AsyncHttpCallbackHandler.h"
#include "COleControl.h"

#include "Common/Media/Callback.h"
#include "Core/Logger.h"
#include "Core/ParameterNames.h"
#include "Core/PluginMainFactory.h"
#include "Core/StartData.h"
#include "Core/Tools.h"
#include "DrawnDialog/HostParameters.h"
#include "DrawnDialog/PluginWorkerThreadContext.h"
#include "platform/ComRuntime.h"
#include "platform/ComUrlMoniker.h"
#include "platform/HttpMessage.h"
#include "platform/KeyboardMapping.h"
#include "platform/TextConversion.h"

#include <cstring>
#include <utility>

namespace ZeroradaRudazazUdozar {

using namespace Com;
using SecurityApi::HeapObjectPtr;

namespace {

// Cuts blanks at both ends and keeps those inside: " /a b\n" gives "/a b", and a text of blanks
// only gives an empty one.
std::string trimmed(const std::string& text)
{
    const char* blanks = " \t\r\n\f\v";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// A BSTR of UTF-8 text; the wide texts of the browser hold every character.
BSTR bstrOf(const std::string& text)
{
    return sysAllocString(Platform::utf8ToUtf16(text));
}

} // namespace

ExplorerChipcardPluginCore::ExplorerChipcardPluginCore(COleControl* control)
    : inputParameters_(SecurityApi::makeHeapObject<InputParameters>()), control_(control)
{
}

ExplorerChipcardPluginCore::~ExplorerChipcardPluginCore()
{
    // Nothing waits for an answer any more.
    if (currentXmlPost_) {
        *currentXmlPost_ = false;
    }
    if (dialog_) {
        // The container's last Release ends here: nothing may leave a
        // destructor, and the run ends as far as it can.
        try {
            // The local pointer holds the dialog for the whole call, whatever happens to dialog_
            // meanwhile.
            const HeapObjectPtr<PluginGui> dialog = dialog_;
            dialog->performExit(SecurityApi::makeHeapObject<PluginWorkerThreadContext>(
                main_, HeapObjectPtr<AbstractPluginGui>(dialog)));
        } catch (...) {
        }
    }
    // Cleared only after performExit, whose context still needs main_.
    main_ = nullptr;
    inputParameters_ = nullptr;
    eventDispatcher_ = nullptr;
    dialog_ = nullptr;
}

void ExplorerChipcardPluginCore::readParameters(CPropExchange& exchange)
{
    for (const std::string_view name : kPlainParameterNames) {
        // Starts from the current value, which PX_String leaves alone when the bag has no such
        // name.
        std::string value = inputParameters_->get(name);
        // A PARAM that is there but empty leaves the parameter unset.
        if (exchange.PX_String(name, value) && !value.empty()) {
            inputParameters_->set(name, std::move(value));
        }
    }
    // Numbered key sets are read from 1 upwards. Missing texts become empty, and the only way out
    // of the loop is addNewBankKeys returning false for a set.
    for (long i = 1;; ++i) {
        std::string signature;
        std::string number;
        std::string version;
        std::string modulus;
        std::string exponent;
        std::string certificate;
        exchange.PX_String(numberedParameterName(ParamName::NewBankKeysSignature, i), signature,
                           "");
        exchange.PX_String(numberedParameterName(ParamName::NewBankKeysSignKeyNumber, i), number,
                           "");
        exchange.PX_String(numberedParameterName(ParamName::NewBankKeysSignKeyVersion, i), version,
                           "");
        exchange.PX_String(numberedParameterName(ParamName::NewBankKeysSignKeyModulus, i), modulus,
                           "");
        exchange.PX_String(numberedParameterName(ParamName::NewBankKeysSignKeyExponent, i),
                           exponent, "");
        exchange.PX_String(numberedParameterName(ParamName::NewBankKeysSignKeyCertificate, i),
                           certificate, "");
        if (!inputParameters_->addNewBankKeys(std::move(signature), std::move(number),
                                              std::move(version), std::move(modulus),
                                              std::move(exponent), std::move(certificate))) {
            break;
        }
    }
    // The first missing or empty entry ends the list: with entries 1, 2 and 4 present, i = 3 reads
    // an empty text and entry 4 is never read.
    for (long i = 1;; ++i) {
        std::string value;
        exchange.PX_String(numberedParameterName(ParamName::OrderData, i), value, "");
        if (value.empty()) {
            break;
        }
        inputParameters_->addOrderData(std::move(value));
    }
}

// The order matters: the dispatcher takes the three services, the dialog comes from the
// dispatcher, and the run's start data needs both.
void ExplorerChipcardPluginCore::onCreate()
{
    httpPostXmlService_ =
        SecurityApi::makeCallback<ExplorerChipcardPluginCore, BrowserCallbacks::HttpPostXmlParams>(
            this, &ExplorerChipcardPluginCore::httpPostXml);
    httpPostService_ =
        SecurityApi::makeCallback<ExplorerChipcardPluginCore, BrowserCallbacks::HttpPostParams>(
            this, &ExplorerChipcardPluginCore::httpPost);
    httpGetService_ =
        SecurityApi::makeCallback<ExplorerChipcardPluginCore, BrowserCallbacks::HttpGetParams>(
            this, &ExplorerChipcardPluginCore::httpGet);

    // Without a control there is no window, and the dispatcher gets a null handle.
    const Platform::WindowHandle window = control_ != nullptr ? control_->GetSafeHwnd() : nullptr;
    eventDispatcher_ = PluginGui::createEventDispatcher(window, inputParameters_, httpGetService_,
                                                        httpPostService_, httpPostXmlService_);
    dialog_ = PluginGui::of(*eventDispatcher_);
    const auto logger = SecurityApi::makeHeapObject<Logger>();
    main_ = createPluginMain(inputParameters_, logger);
    // With no main object for these parameters the dialog stays, but no run starts.
    if (!main_) {
        return;
    }
    StartData start;
    start.dialog = dialog_;
    // Hands the run the browser callbacks held by the dispatcher, through which its requests come
    // back to this object.
    eventDispatcher_->getBrowserCallbacks()->fill(start);
    start.browserType = BrowserType::InternetExplorer;
    start.userAgent.clear();
    // A local pointer again, so that the main object outlives startPlugin even if main_ is cleared
    // during the call.
    const HeapObjectPtr<PluginMain> main = main_;
    main->startPlugin(std::move(start));
}

bool ExplorerChipcardPluginCore::preTranslateMessage(const Platform::WindowMessage& message)
{
    if (message.message != Platform::MessageKeyDown && message.message != Platform::MessageKeyUp) {
        return false;
    }
    const auto virtualKey = static_cast<uint32_t>(message.wParam);
    // Character 9 is the tab character, so this branch is the Tab key.
    if (Platform::mapVirtualKeyToChar(virtualKey) == 9) {
        // The key state is negative while the key is held down.
        const bool shift = Platform::getKeyState(Platform::KeyShift) < 0;
        // Tab from the last element (Shift+Tab from the first) leaves the
        // dialog: the browser moves the focus on along the page.
        if (dialog_ &&
            (shift ? dialog_->isFocusOnFirstElement() : dialog_->isFocusOnLastElement())) {
            return false;
        }
    } else if (virtualKey < Platform::KeyEnd || virtualKey > Platform::KeyDown) {
        // Only the unbroken range of codes from KeyEnd to KeyDown goes on, which holds End, Home
        // and the four arrows; other keys stay with the browser.
        return false;
    }
    // Sent, not posted: the focused window has handled the key before true tells the caller that
    // the message is used up.
    Platform::sendMessage(Platform::getFocus(), message.message, message.wParam, message.lParam);
    return true;
}

void ExplorerChipcardPluginCore::httpGet(BrowserCallbacks::HttpGetParams params)
{
    // With empty data navigate builds no POST body, which makes the browser's request a GET.
    navigate(params.url, params.target, "", "", "");
}

void ExplorerChipcardPluginCore::httpPost(BrowserCallbacks::HttpPostParams params)
{
    navigate(params.url, params.target, params.data, params.contentType,
             params.additionalHeaderLine);
}

void ExplorerChipcardPluginCore::httpPostXml(BrowserCallbacks::HttpPostXmlParams params)
{
    // Only the latest XML POST may complete the dialog's wait: an answer of
    // an earlier one that comes late is dropped.
    if (currentXmlPost_) {
        *currentXmlPost_ = false;
    }
    // Each POST gets a flag of its own. The earlier handler still shares the old one, now false,
    // so the new true cannot revive it.
    currentXmlPost_ = std::make_shared<bool>(true);
    // The handler starts with a reference owned by this method, given up at the end. It knows the
    // dialog only weakly, so a request still under way does not keep the dialog alive.
    auto* handler = new AsyncHttpCallbackHandler(
        params.result, params.callback, SecurityApi::HeapObjectWeakPtr<PluginGui>(dialog_),
        "application/xml", params.additionalHeaderLine, currentXmlPost_);
    handler->setPostData(params.data.data(), params.data.size());
    // The wait starts before the request: an answer, even one that came at
    // once, then always meets a wait of its own.
    if (dialog_) {
        dialog_->startResponseTimeout(params.timeoutSeconds, params.callback);
    }
    // Without a URL moniker no request goes out, nor with a header line that
    // would add lines of its own: the dialog's time-out ends the wait.
    IMoniker* moniker = Platform::breaksHttpLine(params.additionalHeaderLine)
                            ? nullptr
                            : createUrlMoniker(params.url);
    if (moniker != nullptr) {
        IBindCtx* bindContext = nullptr;
        // If no bind context can be made, nothing is sent, and the time-out started above ends the
        // wait here too.
        if (succeeded(createAsyncBindCtx(0, handler, nullptr, &bindContext))) {
            registerBindStatusCallback(bindContext, handler, nullptr, 0);
            void* stream = nullptr;
            // The result is not looked at, since an asynchronous binding reports progress and data
            // through the handler. A stream handed back at once is not read here, only released.
            moniker->BindToStorage(bindContext, nullptr, IID_IStream, &stream);
            if (stream != nullptr) {
                static_cast<IUnknown*>(stream)->Release();
            }
            bindContext->Release();
        }
        moniker->Release();
    }
    // The binding holds the handler from here on.
    handler->Release();
}

// Combines the URL with the page's moniker, so a relative URL is resolved by the moniker itself
// and not by resolveUrl. Without a page moniker the context is null, and the URL has to stand on
// its own.
IMoniker* ExplorerChipcardPluginCore::createUrlMoniker(const std::string& url) const
{
    IMoniker* context = getContainerMoniker();
    IMoniker* moniker = nullptr;
    const HRESULT made =
        Com::createUrlMoniker(context, Platform::utf8ToUtf16(url).c_str(), &moniker);
    // The context was only needed for the making; its reference came from getContainerMoniker and
    // ends here.
    if (context != nullptr) {
        context->Release();
    }
    return succeeded(made) ? moniker : nullptr;
}

// Goes from the control's site to its service provider, and asks that for the browser application
// object. A missing step on the way gives null, which navigate takes as nothing to do.
IWebBrowser2* ExplorerChipcardPluginCore::getWebBrowser() const
{
    IOleClientSite* site = control_ != nullptr ? control_->GetClientSite() : nullptr;
    if (site == nullptr) {
        return nullptr;
    }
    void* provider = nullptr;
    if (failed(site->QueryInterface(IID_IServiceProvider, &provider)) || provider == nullptr) {
        return nullptr;
    }
    void* browser = nullptr;
    const HRESULT found = static_cast<IServiceProvider*>(provider)->QueryService(
        SID_SWebBrowserApp, IID_IWebBrowser2, &browser);
    // The provider is released whether or not the service was found; a browser that was found
    // carries its own reference, which passes to the caller.
    static_cast<IServiceProvider*>(provider)->Release();
    return succeeded(found) ? static_cast<IWebBrowser2*>(browser) : nullptr;
}

IMoniker* ExplorerChipcardPluginCore::getContainerMoniker() const
{
    IOleClientSite* site = control_ != nullptr ? control_->GetClientSite() : nullptr;
    if (site == nullptr) {
        return nullptr;
    }
    IMoniker* moniker = nullptr;
    // Asks for the moniker of the container, that is the page, not of the control within it.
    if (failed(site->GetMoniker(OLEGETMONIKER_TEMPFORUSER, OLEWHICHMK_CONTAINER, &moniker))) {
        return nullptr;
    }
    return moniker;
}

std::string ExplorerChipcardPluginCore::resolveUrl(const std::string& given) const
{
    const std::string url = trimmed(given);
    if (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0) {
        return url;
    }
    IMoniker* moniker = getContainerMoniker();
    if (moniker == nullptr) {
        return url;
    }
    // The display name is allocated with COM's task allocator, so the allocator is fetched first;
    // without it the name could not be freed.
    IMalloc* malloc = nullptr;
    if (failed(coGetMalloc(1, &malloc)) || malloc == nullptr) {
        moniker->Release();
        return url;
    }
    LPOLESTR displayName = nullptr;
    const HRESULT named = moniker->GetDisplayName(nullptr, nullptr, &displayName);
    moniker->Release();
    if (failed(named) || displayName == nullptr) {
        malloc->Release();
        return url;
    }
    // Copied into a string of its own before the allocator frees the original.
    const std::string page = trimmed(Platform::utf16ToUtf8(displayName));
    malloc->Free(displayName);
    malloc->Release();

    const size_t scheme = page.find("://");
    if (scheme == std::string::npos) {
        return url;
    }
    if (!url.empty() && url.front() == '/') {
        const size_t hostEnd = page.find('/', scheme + 3);
        return (hostEnd == std::string::npos ? page : page.substr(0, hostEnd)) + url;
    }
    const size_t lastSlash = page.rfind('/');
    if (lastSlash != std::string::npos && lastSlash != scheme + 2) {
        return page.substr(0, lastSlash + 1) + url;
    }
    return page + "/" + url;
}

HRESULT ExplorerChipcardPluginCore::makePostData(const std::string& data, VARIANT* result)
{
    if (result == nullptr) {
        return E_POINTER;
    }
    // From here on a failure leaves an empty VARIANT.
    variantInit(result);
    SAFEARRAY* array = safeArrayCreateVector(VT_UI1, 0, static_cast<uint32_t>(data.size()));
    if (array == nullptr) {
        return E_OUTOFMEMORY;
    }
    void* bytes = nullptr;
    safeArrayAccessData(array, &bytes);
    // Empty data still gives an array, of length zero, with nothing to copy.
    if (!data.empty()) {
        std::memcpy(bytes, data.data(), data.size());
    }
    safeArrayUnaccessData(array);
    // The type is set only once the array is filled. From then on the VARIANT owns the array, and
    // clearing it frees the bytes.
    result->vt = VT_ARRAY | VT_UI1;
    result->parray = array;
    return S_OK;
}

void ExplorerChipcardPluginCore::navigate(const std::string& url, const std::string& target,
                                          const std::string& data, const std::string& contentType,
                                          const std::string& additionalHeaderLine)
{
    // A type or header line with a line break of its own would add header
    // lines the run never asked for.
    if (Platform::breaksHttpLine(contentType) || Platform::breaksHttpLine(additionalHeaderLine)) {
        return;
    }
    IWebBrowser2* browser = getWebBrowser();
    if (browser == nullptr) {
        return;
    }
    // A successful call needs its coUninitialize, done at the end; after a failed one there is
    // nothing to undo but the browser reference.
    if (failed(coInitialize())) {
        browser->Release();
        return;
    }
    // Each header line ends with its own CRLF, the form Navigate2 expects for its headers
    // argument.
    std::string headers = "Content-Type: " + contentType + "\r\n";
    if (!additionalHeaderLine.empty()) {
        headers += additionalHeaderLine + "\r\n";
    }
    VARIANT urlValue;
    urlValue.vt = VT_BSTR;
    urlValue.bstrVal = bstrOf(resolveUrl(url));
    VARIANT targetValue;
    targetValue.vt = VT_BSTR;
    targetValue.bstrVal = bstrOf(target);
    VARIANT headerValue;
    headerValue.vt = VT_BSTR;
    headerValue.bstrVal = bstrOf(headers);
    VARIANT flags;
    flags.vt = VT_I4;
    // The browser is to take the answer neither from its cache nor to store it there.
    flags.lVal = navNoReadFromCache | navNoWriteToCache;
    VARIANT postData;
    if (!data.empty()) {
        makePostData(data, &postData);
    }
    browser->Navigate2(&urlValue, &flags, &targetValue, &postData, &headerValue);
    // Navigate2 only borrows its arguments, so the strings and the byte array are still owned here
    // and are freed after the call.
    for (VARIANT* value : {&urlValue, &targetValue, &headerValue, &flags, &postData}) {
        variantClear(value);
    }
    // The browser is released before COM is closed, because an interface pointer must not be used
    // after its apartment is gone.
    browser->Release();
    coUninitialize();
}

} // namespace ZeroradaRudazazUdozar
