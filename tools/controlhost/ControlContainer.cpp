/*
 * Gives a hosted control what it expects from a web page: parameter values, a display name for the
 * page, a client site and a browser. The control starts at the site, which hands out the moniker
 * through GetMoniker and the browser through QueryService. Navigate2 turns its VARIANT arguments
 * into a Navigation, loads it when requests are switched on and appends it to navigations.
 * Releasing the last reference deletes nothing, so the creator of these objects must keep them
 * alive while a control may still use them.
 */
#include "ControlContainer.h"

#include "platform/ComRuntime.h"
#include "platform/TextConversion.h"

#include <cstring>

using namespace Com;

namespace ZsTest {

HRESULT PropertyBag::QueryInterface(REFIID riid, void** object)
{
    if (riid == IID_IUnknown || riid == IID_IPropertyBag) {
        *object = static_cast<IPropertyBag*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT PropertyBag::Read(LPCOLESTR name, VARIANT* value, IErrorLog*)
{
    const std::string key = Platform::utf16ToUtf8(name);
    // Recorded before the lookup, so reads also lists names the bag does not hold, and a name read
    // twice appears twice.
    reads.push_back(key);
    const auto found = values_.find(key);
    if (found == values_.end()) {
        return E_INVALIDARG;
    }
    // Frees what the VARIANT held, so it must be initialised on entry. The answer is a string
    // whatever type was asked for, and the caller owns it.
    variantClear(value);
    value->vt = VT_BSTR;
    value->bstrVal = sysAllocString(Platform::utf8ToUtf16(found->second));
    return S_OK;
}

namespace {

// The frame's load as the browser makes it, at once: the answer is there
// when Navigate2 returns.
void load(Navigation& navigation)
{
    const std::optional<Platform::HttpUrl> url = Platform::parseUrl(navigation.url);
    if (!url) {
        return;
    }
    std::vector<std::string> lines;
    size_t pos = 0;
    // Splits at CR or LF. In "A: 1\r\nB: 2" the first line ends at 4, the empty piece at 5 is
    // dropped and the next line starts at 6.
    while (pos < navigation.headers.size()) {
        size_t end = navigation.headers.find_first_of("\r\n", pos);
        if (end == std::string::npos) {
            end = navigation.headers.size();
        }
        if (end > pos) {
            lines.push_back(navigation.headers.substr(pos, end - pos));
        }
        pos = end + 1;
    }
    Platform::HttpClient client;
    navigation.response =
        client.send(navigation.hasPostData ? "POST" : "GET", *url, lines, navigation.postData, "");
}

} // namespace

HRESULT WebBrowser::QueryInterface(REFIID riid, void** object)
{
    if (riid == IID_IUnknown || riid == IID_IWebBrowser2) {
        *object = static_cast<IWebBrowser2*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT WebBrowser::Navigate2(VARIANT* url, VARIANT* flags, VARIANT* target, VARIANT* postData,
                              VARIANT* headers)
{
    Navigation navigation;
    navigation.url = Platform::utf16ToUtf8(bstrView(url->bstrVal));
    navigation.target = Platform::utf16ToUtf8(bstrView(target->bstrVal));
    navigation.headers = Platform::utf16ToUtf8(bstrView(headers->bstrVal));
    // -1 marks flags that were not passed as VT_I4, since 0 is a valid value.
    navigation.flags = flags->vt == VT_I4 ? flags->lVal : -1;
    if (postData->vt == (VT_ARRAY | VT_UI1)) {
        navigation.hasPostData = true;
        void* bytes = nullptr;
        safeArrayAccessData(postData->parray, &bytes);
        // Copied with an explicit length, so zero bytes survive and the record does not depend on
        // the caller's array.
        navigation.postData.assign(static_cast<const char*>(bytes),
                                   postData->parray->rgsabound[0].cElements);
        safeArrayUnaccessData(postData->parray);
    }
    if (sendsRequests_) {
        load(navigation);
    }
    navigations.push_back(std::move(navigation));
    return S_OK;
}

HRESULT Moniker::QueryInterface(REFIID riid, void** object)
{
    if (riid == IID_IUnknown) {
        *object = static_cast<IMoniker*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT Moniker::GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR* name)
{
    *name = coTaskMemString(displayName_);
    return *name != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT ClientSite::QueryInterface(REFIID riid, void** object)
{
    // Each base has its own pointer, hence the two casts. IUnknown must give the same one every
    // time, as COM compares objects by it.
    if (riid == IID_IUnknown || riid == IID_IOleClientSite) {
        *object = static_cast<IOleClientSite*>(this);
    } else if (riid == IID_IServiceProvider) {
        *object = static_cast<IServiceProvider*>(this);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    count_.addRef();
    return S_OK;
}

HRESULT ClientSite::GetMoniker(uint32_t assign, uint32_t which, IMoniker** moniker)
{
    *moniker = nullptr;
    if (moniker_ == nullptr || assign != OLEGETMONIKER_TEMPFORUSER ||
        which != OLEWHICHMK_CONTAINER) {
        return E_FAIL;
    }
    // This reference belongs to the caller, who has to release it.
    moniker_->AddRef();
    *moniker = moniker_;
    return S_OK;
}

HRESULT ClientSite::GetContainer(IUnknown** container)
{
    *container = nullptr;
    return E_NOINTERFACE;
}

HRESULT ClientSite::QueryService(const GUID& service, REFIID riid, void** object)
{
    *object = nullptr;
    if (browser_ == nullptr || !(service == SID_SWebBrowserApp)) {
        return E_NOINTERFACE;
    }
    return browser_->QueryInterface(riid, object);
}

} // namespace ZsTest
