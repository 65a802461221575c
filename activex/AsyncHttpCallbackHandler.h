#pragma once

#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Objects/HeapObjectWeakPtr.h"
#include "Core/AsyncHttpResult.h"
#include "Dialog/GuiButtonCallbackPtr.h"
#include "DrawnDialog/PluginGui.h"
#include "platform/ComUrlMoniker.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace ZeroradaRudazazUdozar {

// The status callback of one XML POST over a URL moniker. It hands the
// binding the request body and its content type, gathers the answer over
// all data notifications and, at the end of the binding, fills the result
// and completes the dialog's wait once, unless the wait is no longer its
// own (a newer POST, or the dialog gave up at its time-out). Counted on the
// apartment thread only: the moniker calls it back there.
class AsyncHttpCallbackHandler final : public Com::IBindStatusCallback, public Com::IHttpNegotiate {
public:
    AsyncHttpCallbackHandler(SecurityApi::HeapObjectPtr<AsyncHttpResult> result,
                             GuiButtonCallbackPtr completion,
                             SecurityApi::HeapObjectWeakPtr<PluginGui> dialog,
                             std::string contentType, std::string additionalHeaderLine,
                             std::shared_ptr<const bool> current = nullptr);
    AsyncHttpCallbackHandler(const AsyncHttpCallbackHandler&) = delete;
    AsyncHttpCallbackHandler& operator=(const AsyncHttpCallbackHandler&) = delete;

    Com::HRESULT QueryInterface(Com::REFIID riid, void** object) override;
    Com::ULONG AddRef() override;
    Com::ULONG Release() override;

    Com::HRESULT OnStartBinding(uint32_t reserved, Com::IBinding* binding) override;
    Com::HRESULT GetPriority(int32_t* priority) override;
    Com::HRESULT OnLowResource(uint32_t reserved) override;
    Com::HRESULT OnProgress(Com::ULONG progress, Com::ULONG progressMax, Com::ULONG statusCode,
                            Com::LPCOLESTR statusText) override;
    Com::HRESULT OnStopBinding(Com::HRESULT status, Com::LPCOLESTR error) override;
    Com::HRESULT GetBindInfo(uint32_t* bindFlags, Com::BINDINFO* info) override;
    Com::HRESULT OnDataAvailable(uint32_t flags, uint32_t size, Com::FORMATETC* format,
                                 Com::STGMEDIUM* medium) override;
    Com::HRESULT OnObjectAvailable(Com::REFIID riid, Com::IUnknown* object) override;

    Com::HRESULT BeginningTransaction(Com::LPCOLESTR url, Com::LPCOLESTR headers, uint32_t reserved,
                                      Com::LPOLESTR* additionalHeaders) override;
    Com::HRESULT OnResponse(uint32_t responseCode, Com::LPCOLESTR responseHeaders,
                            Com::LPCOLESTR requestHeaders,
                            Com::LPOLESTR* additionalRequestHeaders) override;

    // A zero-filled movable copy of the bytes; none when it cannot be made.
    void setPostData(const void* bytes, size_t length);

private:
    ~AsyncHttpCallbackHandler();

    void freePostData();
    void complete(bool successful, std::string text);

    Com::ULONG references_ = 1;
    Com::HGLOBAL postData_ = nullptr;
    size_t postDataSize_ = 0;
    SecurityApi::HeapObjectPtr<AsyncHttpResult> result_;
    GuiButtonCallbackPtr completion_;
    SecurityApi::HeapObjectWeakPtr<PluginGui> dialog_;
    std::string contentType_;
    std::string additionalHeaderLine_;
    // False once the answer is awaited no more; none: always awaited.
    std::shared_ptr<const bool> current_;
    // The answer as far as it came, its HTTP status and whether a
    // notification came without data.
    std::string response_;
    uint32_t httpStatus_ = 0;
    bool dataMissing_ = false;
    bool completed_ = false;
};

} // namespace ZeroradaRudazazUdozar
