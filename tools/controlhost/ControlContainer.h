#pragma once

#include "platform/ComAutomation.h"
#include "platform/ComOle.h"
#include "platform/HttpClient.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

// The container's side of a hosted control: the PARAM values as a property
// bag, a client site with the page's moniker and a browser that records
// what it is asked to navigate to and, when told to, loads it over HTTP
// from the local host.
namespace ZsTest {

class CountedObject {
public:
    Com::ULONG addRef() { return ++references_; }
    Com::ULONG release() { return --references_; }
    Com::ULONG references() const { return references_; }

private:
    Com::ULONG references_ = 1;
};

class PropertyBag final : public Com::IPropertyBag {
public:
    explicit PropertyBag(std::map<std::string, std::string> values) : values_(std::move(values)) {}

    Com::HRESULT QueryInterface(Com::REFIID riid, void** object) override;
    Com::ULONG AddRef() override { return count_.addRef(); }
    Com::ULONG Release() override { return count_.release(); }
    Com::HRESULT Read(Com::LPCOLESTR name, Com::VARIANT* value, Com::IErrorLog*) override;
    Com::HRESULT Write(Com::LPCOLESTR, Com::VARIANT*) override { return Com::E_NOTIMPL; }

    // The names read, in order.
    std::vector<std::string> reads;

private:
    std::map<std::string, std::string> values_;
    CountedObject count_;
};

struct Navigation {
    std::string url;
    std::string target;
    std::string headers;
    int32_t flags = 0;
    bool hasPostData = false;
    std::string postData;
    // The frame's load, when the browser sends requests: none for a URL it
    // cannot reach.
    std::optional<Platform::HttpResponse> response;
};

class WebBrowser final : public Com::IWebBrowser2 {
public:
    Com::HRESULT QueryInterface(Com::REFIID riid, void** object) override;
    Com::ULONG AddRef() override { return count_.addRef(); }
    Com::ULONG Release() override { return count_.release(); }
    Com::HRESULT GetTypeInfoCount(uint32_t*) override { return Com::E_NOTIMPL; }
    Com::HRESULT GetTypeInfo(uint32_t, uint32_t, void**) override { return Com::E_NOTIMPL; }
    Com::HRESULT GetIDsOfNames(Com::REFIID, Com::LPOLESTR*, uint32_t, uint32_t, int32_t*) override
    {
        return Com::E_NOTIMPL;
    }
    Com::HRESULT Invoke(int32_t, Com::REFIID, uint32_t, uint16_t, void*, Com::VARIANT*, void*,
                        uint32_t*) override
    {
        return Com::E_NOTIMPL;
    }
    Com::HRESULT Navigate2(Com::VARIANT* url, Com::VARIANT* flags, Com::VARIANT* target,
                           Com::VARIANT* postData, Com::VARIANT* headers) override;

    // Navigations from here on are sent: a GET, or a POST of the post data
    // with the given headers, and no user agent.
    void sendRequests(bool send) { sendsRequests_ = send; }

    std::vector<Navigation> navigations;
    Com::ULONG references() const { return count_.references(); }

private:
    CountedObject count_;
    bool sendsRequests_ = false;
};

class Moniker final : public Com::IMoniker {
public:
    explicit Moniker(std::u16string displayName) : displayName_(std::move(displayName)) {}
    Com::HRESULT QueryInterface(Com::REFIID riid, void** object) override;
    Com::ULONG AddRef() override { return count_.addRef(); }
    Com::ULONG Release() override { return count_.release(); }
    Com::HRESULT BindToStorage(Com::IBindCtx*, Com::IMoniker*, Com::REFIID, void**) override
    {
        return Com::E_NOTIMPL;
    }
    Com::HRESULT GetDisplayName(Com::IBindCtx*, Com::IMoniker*, Com::LPOLESTR* name) override;

private:
    std::u16string displayName_;
    CountedObject count_;
};

// The client site; without a page URL it has no moniker, without a browser
// no web-browser service.
class ClientSite final : public Com::IOleClientSite, public Com::IServiceProvider {
public:
    ClientSite(Moniker* moniker, WebBrowser* browser) : moniker_(moniker), browser_(browser) {}

    Com::HRESULT QueryInterface(Com::REFIID riid, void** object) override;
    Com::ULONG AddRef() override { return count_.addRef(); }
    Com::ULONG Release() override { return count_.release(); }
    Com::HRESULT SaveObject() override { return Com::E_NOTIMPL; }
    Com::HRESULT GetMoniker(uint32_t assign, uint32_t which, Com::IMoniker** moniker) override;
    Com::HRESULT GetContainer(Com::IUnknown** container) override;
    Com::HRESULT ShowObject() override { return Com::S_OK; }
    Com::HRESULT OnShowWindow(int32_t) override { return Com::S_OK; }
    Com::HRESULT RequestNewObjectLayout() override { return Com::E_NOTIMPL; }
    Com::HRESULT QueryService(const Com::GUID& service, Com::REFIID riid, void** object) override;

private:
    Moniker* moniker_;
    WebBrowser* browser_;
    CountedObject count_;
};

} // namespace ZsTest
