/*
 * Serves a URL moniker through one asynchronous POST. The body is set before the binding starts;
 * GetBindInfo then lends it out and BeginningTransaction adds its headers. OnResponse keeps the
 * HTTP status and OnDataAvailable gathers the answer in response_, and OnStopBinding judges the
 * two together. The outcome passes through complete(), which writes the shared result and wakes
 * the dialog unless the wait has been given up. The object deletes itself when its last reference
 * goes.
 */
#include "AsyncHttpCallbackHandler.h"

#include "platform/HttpMessage.h"
#include "platform/TextConversion.h"

#include <cstring>
#include <utility>

namespace ZeroradaRudazazUdozar {

using namespace Com;

AsyncHttpCallbackHandler::AsyncHttpCallbackHandler(
    SecurityApi::HeapObjectPtr<AsyncHttpResult> result, GuiButtonCallbackPtr completion,
    SecurityApi::HeapObjectWeakPtr<PluginGui> dialog, std::string contentType,
    std::string additionalHeaderLine, std::shared_ptr<const bool> current)
    : result_(std::move(result)), completion_(std::move(completion)), dialog_(std::move(dialog)),
      contentType_(std::move(contentType)), additionalHeaderLine_(std::move(additionalHeaderLine)),
      current_(std::move(current))
{
}

AsyncHttpCallbackHandler::~AsyncHttpCallbackHandler()
{
    // Covers a handler whose binding never reached OnStopBinding; after a normal end the block is
    // already gone and this does nothing.
    freePostData();
}

HRESULT AsyncHttpCallbackHandler::QueryInterface(REFIID riid, void** object)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    // Both interfaces derive from IUnknown, so a request for IUnknown has to pick one base. It is
    // the IBindStatusCallback one each time, because COM compares IUnknown pointers to tell
    // whether two interfaces belong to the same object.
    if (riid == IID_IUnknown || riid == IID_IBindStatusCallback) {
        *object = static_cast<IBindStatusCallback*>(this);
    } else if (riid == IID_IHttpNegotiate) {
        *object = static_cast<IHttpNegotiate*>(this);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG AsyncHttpCallbackHandler::AddRef()
{
    return ++references_;
}

ULONG AsyncHttpCallbackHandler::Release()
{
    // The count is kept in a local because the member no longer exists after the delete.
    const ULONG left = --references_;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT AsyncHttpCallbackHandler::OnStartBinding(uint32_t, IBinding*)
{
    return S_OK;
}

HRESULT AsyncHttpCallbackHandler::GetPriority(int32_t*)
{
    return S_OK;
}

HRESULT AsyncHttpCallbackHandler::OnLowResource(uint32_t)
{
    return S_OK;
}

HRESULT AsyncHttpCallbackHandler::OnProgress(ULONG, ULONG, ULONG, LPCOLESTR)
{
    return S_OK;
}

HRESULT AsyncHttpCallbackHandler::OnStopBinding(HRESULT status, LPCOLESTR)
{
    // A status other than success carries the server's error page, no
    // answer; a binding without HTTP has no status.
    if (failed(status) ||
        (httpStatus_ != 0 && !Platform::isSuccessfulHttpStatus(static_cast<int>(httpStatus_)))) {
        // A binding that succeeded with status 404 ends here too, and the error page gathered in
        // response_ is not passed on.
        complete(false, "SecMsg Network communication failed.");
    } else if (dataMissing_ && response_.empty()) {
        // An empty answer alone is no failure: it counts as one only if a notification also came
        // without a readable stream. If some bytes did arrive, they are delivered despite such a
        // notification.
        complete(false, "No data received.");
    } else {
        // The answer is the result's from here on.
        complete(true, std::move(response_));
    }
    freePostData();
    return S_OK;
}

HRESULT AsyncHttpCallbackHandler::GetBindInfo(uint32_t* bindFlags, BINDINFO* info)
{
    if (bindFlags == nullptr || info == nullptr) {
        return E_INVALIDARG;
    }
    *bindFlags = BINDF_ASYNCHRONOUS | BINDF_ASYNCSTORAGE | BINDF_GETNEWESTVERSION |
                 BINDF_NOWRITECACHE | BINDF_DIRECT_READ;
    // The caller states the structure's size in cbSize, so it is saved before the reset to
    // defaults and put back afterwards.
    const uint32_t size = info->cbSize;
    *info = BINDINFO{};
    info->cbSize = size;
    info->stgmedData.tymed = TYMED_HGLOBAL;
    info->stgmedData.hGlobal = postData_;
    // The block stays the handler's: releasing the medium releases the
    // handler, not the block.
    info->stgmedData.pUnkForRelease = static_cast<IBindStatusCallback*>(this);
    // This reference belongs to pUnkForRelease and the one below to pUnk. The receiver releases
    // each of them when it frees the bind info, so leaving one out would destroy the handler too
    // early.
    AddRef();
    info->cbstgmedData = static_cast<uint32_t>(postDataSize_);
    info->dwBindVerb = BINDVERB_POST;
    info->iid = IID_IUnknown;
    info->pUnk = static_cast<IBindStatusCallback*>(this);
    AddRef();
    return S_OK;
}

HRESULT AsyncHttpCallbackHandler::OnDataAvailable(uint32_t, uint32_t size, FORMATETC*,
                                                  STGMEDIUM* medium)
{
    if (medium == nullptr || medium->tymed != TYMED_ISTREAM || medium->pstm == nullptr) {
        dataMissing_ = true;
        return S_OK;
    }
    // `size` counts every byte announced so far; what is still unread of
    // them is taken now.
    HRESULT result = S_OK;
    char buffer[4096];
    // The length of response_ doubles as the read position. With 10000 bytes announced and none
    // read yet, full reads take 4096, 4096 and 1808 bytes; a later notification announcing 12000
    // asks for the remaining 2000.
    while (response_.size() < size) {
        ULONG read = 0;
        const ULONG wanted =
            static_cast<ULONG>(std::min<size_t>(sizeof(buffer), size - response_.size()));
        result = medium->pstm->Read(buffer, wanted, &read);
        // Appended before the result is checked, since a read can deliver bytes and still return
        // something other than S_OK.
        response_.append(buffer, read);
        // A read of zero bytes has to end the loop as well, or it would spin without response_
        // growing.
        if (result != S_OK || read == 0) {
            break;
        }
    }
    // More data follows in a later notification.
    return result == E_PENDING ? S_OK : result;
}

HRESULT AsyncHttpCallbackHandler::OnObjectAvailable(REFIID, IUnknown*)
{
    return S_OK;
}

HRESULT AsyncHttpCallbackHandler::BeginningTransaction(LPCOLESTR, LPCOLESTR, uint32_t,
                                                       LPOLESTR* additionalHeaders)
{
    if (additionalHeaders == nullptr) {
        return E_POINTER;
    }
    *additionalHeaders = nullptr;
    // Without a body or a content type no header is added, not even the additional line.
    if (postData_ == nullptr || contentType_.empty()) {
        return S_OK;
    }
    // Each header line ends in CRLF. A content type of text/xml gives "Content-Type: text/xml" and
    // CRLF, with the additional line following in the same form.
    std::string headers = "Content-Type: " + contentType_ + "\r\n";
    if (!additionalHeaderLine_.empty()) {
        headers += additionalHeaderLine_ + "\r\n";
    }
    *additionalHeaders = coTaskMemString(Platform::utf8ToUtf16(headers));
    return *additionalHeaders == nullptr ? E_OUTOFMEMORY : S_OK;
}

HRESULT AsyncHttpCallbackHandler::OnResponse(uint32_t responseCode, LPCOLESTR, LPCOLESTR,
                                             LPOLESTR* additionalRequestHeaders)
{
    if (additionalRequestHeaders == nullptr) {
        return E_POINTER;
    }
    *additionalRequestHeaders = nullptr;
    // Kept for OnStopBinding, which decides on it; the value stays 0 when no HTTP response was
    // reported.
    httpStatus_ = responseCode;
    return S_OK;
}

void AsyncHttpCallbackHandler::setPostData(const void* bytes, size_t length)
{
    // A new body replaces the earlier one, and null bytes just clear it.
    freePostData();
    if (bytes == nullptr) {
        return;
    }
    postData_ = globalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, length);
    if (postData_ == nullptr) {
        return;
    }
    // A movable block is known by its handle, so it must be locked to get an address and unlocked
    // after the copy.
    void* target = globalLock(postData_);
    if (length != 0) {
        std::memcpy(target, bytes, length);
    }
    globalUnlock(postData_);
    postDataSize_ = length;
}

void AsyncHttpCallbackHandler::freePostData()
{
    if (postData_ != nullptr) {
        globalFree(postData_);
        postData_ = nullptr;
    }
    postDataSize_ = 0;
}

void AsyncHttpCallbackHandler::complete(bool successful, std::string text)
{
    if (completed_ || !result_) {
        return;
    }
    // Set before the checks below, so an answer that is dropped there also uses up the single
    // completion.
    completed_ = true;
    if (current_ && !*current_) {
        // A newer POST waits, or nothing does.
        return;
    }
    // The weak pointer is locked for the rest of the call, so the dialog cannot go away between
    // the check and completeResponse. If it is already gone, the result is still filled but nobody
    // is notified.
    const SecurityApi::HeapObjectPtr<PluginGui> dialog = dialog_.lock();
    if (dialog && dialog->hasDroppedResponseWait()) {
        // The worker has gone on with the time-out and reads the result
        // unguarded: it is no longer ours to write.
        return;
    }
    result_->finished = true;
    result_->successful = successful;
    if (successful) {
        result_->responseText = std::move(text);
    } else {
        result_->errorText = std::move(text);
    }
    // The result is filled before the completion goes to the dialog.
    if (dialog) {
        dialog->completeResponse(completion_);
    }
}

} // namespace ZeroradaRudazazUdozar
