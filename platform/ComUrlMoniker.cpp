/*
 * Fetches a URL over HTTP and hands its body to a COM client piece by piece, without blocking the
 * calling thread. A moniker holds the absolute URL and a bind context carries the client's
 * callback; BindToStorage joins the two in a binding, which then advances one step per message
 * posted to a hidden window. The binding goes from starting through sending to delivering and
 * closes with OnStopBinding. Running bindings, finished connections and the window are
 * thread-local and used without locks, so the thread must be an initialised apartment, must keep
 * dispatching messages, and calls endApartmentBindings to stop what still runs.
 */
#include "platform/ComUrlMoniker.h"

#include "platform/HttpClient.h"
#include "platform/TextConversion.h"
#include "platform/WindowSystem.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Com {

// The values must stay as they are: answerQuery and the clients tell interfaces apart by these ids
// alone.
const IID IID_IBindCtx = {0x0000000E, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IMoniker = {0x0000000F, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IBinding = {
    0x79EAC9C0, 0xBAF9, 0x11CE, {0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B}};
const IID IID_IBindStatusCallback = {
    0x79EAC9C1, 0xBAF9, 0x11CE, {0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B}};
const IID IID_IHttpNegotiate = {
    0x79EAC9D2, 0xBAF9, 0x11CE, {0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B}};
const IID IID_ISequentialStream = {
    0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
const IID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// A medium with pUnkForRelease leaves its storage to that object, so the handle or stream is not
// freed here as well. The reset at the end clears the pointers, which makes a second call on the
// same medium do nothing.
void releaseStgMedium(STGMEDIUM* medium)
{
    if (medium == nullptr) {
        return;
    }
    if (medium->pUnkForRelease != nullptr) {
        medium->pUnkForRelease->Release();
    } else if (medium->tymed == TYMED_HGLOBAL && medium->hGlobal != nullptr) {
        globalFree(medium->hGlobal);
    } else if (medium->tymed == TYMED_ISTREAM && medium->pstm != nullptr) {
        medium->pstm->Release();
    }
    *medium = STGMEDIUM{};
}

void releaseBindInfo(BINDINFO* info)
{
    if (info == nullptr) {
        return;
    }
    coTaskMemFree(info->szExtraInfo);
    coTaskMemFree(info->szCustomVerb);
    releaseStgMedium(&info->stgmedData);
    if (info->pUnk != nullptr) {
        info->pUnk->Release();
    }
    // The size describes the caller's structure, not its contents, so it survives the reset and
    // the structure can be filled again.
    const uint32_t size = info->cbSize;
    *info = BINDINFO{};
    info->cbSize = size;
}

namespace {

// Setting, replacing and looking up the callback all go through this one key, so a bind context
// holds one callback at a time.
constexpr char16_t kCallbackKey[] = u"_BSCB_Holder_";

// The key as the bind context's methods take it; none of them writes to it.
LPOLESTR callbackKey()
{
    return const_cast<LPOLESTR>(kCallbackKey);
}

// The message's wParam carries a binding's number and not its address. Both postStep and the
// socket watch send it, so step() has to tell from the state what it was woken for.
constexpr uint32_t kMessageBindingStep = Platform::MessageUser + 0x3C1;

// The stand-in's objects count on the apartment thread only, as their
// callers do.
class Counted {
public:
    ULONG addRef() { return ++references_; }
    ULONG release() { return --references_; }

private:
    // A new object already belongs to whoever created it: that code must call Release once, even
    // after handing out further references.
    ULONG references_ = 1;
};

// Needs a member named count_ in the class. The remaining count is kept in a local because count_
// itself is gone after the delete.
#define ZS_COM_COUNTED                                                                             \
    ULONG AddRef() override                                                                        \
    {                                                                                              \
        return count_.addRef();                                                                    \
    }                                                                                              \
    ULONG Release() override                                                                       \
    {                                                                                              \
        const ULONG left = count_.release();                                                       \
        if (left == 0) {                                                                           \
            delete this;                                                                           \
        }                                                                                          \
        return left;                                                                               \
    }

// IUnknown is answered without being listed. The pointer is stored as it is for each id, which
// suits only classes whose interfaces form a single chain of inheritance. A successful answer
// carries a reference the caller must release.
template <typename Interface>
HRESULT answerQuery(Interface* self, REFIID riid, std::initializer_list<IID> ids, void** object)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    if (riid == IID_IUnknown || std::find(ids.begin(), ids.end(), riid) != ids.end()) {
        *object = self;
        self->AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// The body of an answer as far as the notifications have announced it.
class DataStream final : public IStream {
public:
    explicit DataStream(std::shared_ptr<const std::string> body) : body_(std::move(body)) {}

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        return answerQuery(this, riid, {IID_ISequentialStream, IID_IStream}, object);
    }
    ZS_COM_COUNTED

    HRESULT Read(void* buffer, ULONG size, ULONG* read) override
    {
        if (read != nullptr) {
            *read = 0;
        }
        if (buffer == nullptr && size != 0) {
            return E_POINTER;
        }
        // The subtraction cannot wrap because position_ never passes available_. With 100 bytes
        // announced and 60 read, a request for 64 gets 40 and still returns S_OK, so callers must
        // look at the count they get back.
        const size_t n = std::min<size_t>(size, available_ - position_);
        if (n == 0) {
            // With nothing to copy, S_FALSE means the end of the whole body, while E_PENDING means
            // that a later notification will announce more. A request for zero bytes gets S_FALSE
            // in either case.
            return size == 0 || available_ == body_->size() ? S_FALSE : E_PENDING;
        }
        std::memcpy(buffer, body_->data() + position_, n);
        position_ += n;
        if (read != nullptr) {
            *read = static_cast<ULONG>(n);
        }
        return S_OK;
    }
    HRESULT Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT Seek(int64_t, uint32_t, uint64_t*) override { return E_NOTIMPL; }
    HRESULT SetSize(uint64_t) override { return E_NOTIMPL; }
    HRESULT CopyTo(IStream*, uint64_t, uint64_t*, uint64_t*) override { return E_NOTIMPL; }
    HRESULT Commit(uint32_t) override { return E_NOTIMPL; }
    HRESULT Revert() override { return E_NOTIMPL; }
    HRESULT LockRegion(uint64_t, uint64_t, uint32_t) override { return E_NOTIMPL; }
    HRESULT UnlockRegion(uint64_t, uint64_t, uint32_t) override { return E_NOTIMPL; }
    HRESULT Stat(void*, uint32_t) override { return E_NOTIMPL; }
    HRESULT Clone(IStream**) override { return E_NOTIMPL; }

    // Takes the total readable so far, not the size of the new piece. The total must not shrink,
    // since Read relies on position_ staying within it.
    void announce(size_t bytes) { available_ = std::min(bytes, body_->size()); }

private:
    ~DataStream() = default;

    // Shared with the binding, so a stream the client has kept can still be read after the binding
    // is gone.
    std::shared_ptr<const std::string> body_;
    size_t available_ = 0;
    size_t position_ = 0;
    Counted count_;
};

// A table of objects by name. Each entry holds one reference, dropped when the entry is replaced
// or revoked or when the context is destroyed.
class BindContext final : public IBindCtx {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        return answerQuery(this, riid, {IID_IBindCtx}, object);
    }
    ZS_COM_COUNTED

    HRESULT RegisterObjectBound(IUnknown*) override { return E_NOTIMPL; }
    HRESULT RevokeObjectBound(IUnknown*) override { return E_NOTIMPL; }
    HRESULT ReleaseBoundObjects() override { return E_NOTIMPL; }
    HRESULT SetBindOptions(void*) override { return E_NOTIMPL; }
    HRESULT GetBindOptions(void*) override { return E_NOTIMPL; }
    HRESULT GetRunningObjectTable(void**) override { return E_NOTIMPL; }
    HRESULT RegisterObjectParam(LPOLESTR key, IUnknown* object) override
    {
        if (key == nullptr || object == nullptr) {
            return E_INVALIDARG;
        }
        // The reference is taken before the old entry is released: registering the same object
        // again could otherwise destroy it in between.
        object->AddRef();
        const auto [entry, added] = objects_.try_emplace(std::u16string(key), object);
        if (!added) {
            entry->second->Release();
            entry->second = object;
        }
        return S_OK;
    }
    HRESULT GetObjectParam(LPOLESTR key, IUnknown** object) override
    {
        if (object == nullptr) {
            return E_POINTER;
        }
        *object = nullptr;
        // A null key counts as not found, here and in RevokeObjectParam, because building a string
        // view from null is not allowed.
        const auto found =
            key == nullptr ? objects_.end() : objects_.find(std::u16string_view(key));
        if (found == objects_.end()) {
            return E_FAIL;
        }
        *object = found->second;
        // The caller gets a reference of its own, so the object stays valid even if the entry is
        // replaced later.
        found->second->AddRef();
        return S_OK;
    }
    HRESULT EnumObjectParam(void**) override { return E_NOTIMPL; }
    HRESULT RevokeObjectParam(LPOLESTR key) override
    {
        const auto found =
            key == nullptr ? objects_.end() : objects_.find(std::u16string_view(key));
        if (found == objects_.end()) {
            return S_FALSE;
        }
        found->second->Release();
        objects_.erase(found);
        return S_OK;
    }

private:
    ~BindContext()
    {
        for (auto& entry : objects_) {
            entry.second->Release();
        }
    }

    // Looked up by the caller's text, without a copy of it.
    std::map<std::u16string, IUnknown*, std::less<>> objects_;
    Counted count_;
};

class UrlBinding;

// The bindings of this thread's apartment, by the number their queued
// steps carry: a step of a binding that has ended finds nothing.
struct ApartmentBindings {
    Platform::WindowHandle window = nullptr;
    // Counts up and is not reset when bindings end, so a late message for an old binding cannot
    // reach a newer one. The first binding gets 1.
    uintptr_t lastId = 0;
    // Each entry owns one reference, taken in start() and given back in finish().
    std::map<uintptr_t, UrlBinding*> running;
    // The connections of bindings that have ended. Closing one hands the
    // server our end at once, which takes a while, so it waits until the
    // apartment waits for something else: the server of the next request,
    // or a timer, whose message comes only when nothing else is queued.
    std::vector<std::unique_ptr<Platform::HttpClient>> ended;
    // True while a timer is pending, so that several bindings ending close together share one.
    bool closeTimerSet = false;
};
thread_local ApartmentBindings apartmentBindings;

constexpr uintptr_t kCloseTimer = 1;

// A binding that ends before its request was made has no connection, hence the null check. If the
// timer cannot be set, the flag stays false and the next call tries again; until then the
// connection waits for the next request or for endApartmentBindings.
void closeLater(std::unique_ptr<Platform::HttpClient> client)
{
    ApartmentBindings& apartment = apartmentBindings;
    if (!client) {
        return;
    }
    apartment.ended.push_back(std::move(client));
    if (!apartment.closeTimerSet && apartment.window != nullptr) {
        apartment.closeTimerSet = Platform::setTimer(apartment.window, kCloseTimer,
                                                     Platform::TimerMinimumPeriod, nullptr) != 0;
    }
}

intptr_t bindingWindowProcedure(Platform::WindowHandle window, uint32_t message, uintptr_t wParam,
                                intptr_t lParam);

// The window class is registered once for the process, the window created once per thread on first
// use. A failed creation leaves null behind: the caller must check for it, and the next call tries
// again.
Platform::WindowHandle apartmentWindow()
{
    ApartmentBindings& apartment = apartmentBindings;
    if (apartment.window == nullptr) {
        static std::once_flag registered;
        std::call_once(registered, [] {
            Platform::WindowClass windowClass;
            windowClass.name = u"ZsComUrlBindings";
            windowClass.procedure = &bindingWindowProcedure;
            Platform::registerWindowClass(windowClass);
        });
        apartment.window = Platform::createWindow(u"ZsComUrlBindings", u"", 0, 0, 0, 0, 0, nullptr);
    }
    return apartment.window;
}

// Splits at either line-end character and drops empty pieces, so "\r\n" does not yield a blank
// line. In "A: 1\r\nB: 2" the first line ends at 4, the piece between 5 and 5 is empty and
// skipped, and the second line starts at 6.
std::vector<std::string> headerLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end > pos) {
            lines.push_back(text.substr(pos, end - pos));
        }
        pos = end + 1;
    }
    return lines;
}

// One download, driven by step(). The creator's reference goes once the binding has started; from
// then on the entry in the apartment's list keeps it alive until finish(). Client callbacks may
// call Abort from within, which is why aborted_ is looked at again after several of them.
class UrlBinding final : public IBinding {
public:
    UrlBinding(std::u16string url, IBindStatusCallback* callback)
        : url_(std::move(url)), callback_(callback)
    {
        callback_->AddRef();
    }

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        return answerQuery(this, riid, {IID_IBinding}, object);
    }
    ZS_COM_COUNTED

    HRESULT Abort() override
    {
        // Abort only marks the binding and queues a step, so OnStopBinding with E_ABORT does not
        // come from inside this call. When a callback in begin() or answered() calls it, those
        // functions may finish the binding themselves, and the queued step then finds no entry. A
        // second Abort fails.
        if (state_ == State::Done || aborted_) {
            return E_FAIL;
        }
        aborted_ = true;
        if (state_ == State::Sending) {
            stopWatching();
        }
        postStep();
        return S_OK;
    }
    HRESULT Suspend() override { return E_NOTIMPL; }
    HRESULT Resume() override { return E_NOTIMPL; }
    HRESULT SetPriority(int32_t) override { return S_OK; }
    HRESULT GetPriority(int32_t* priority) override
    {
        if (priority == nullptr) {
            return E_POINTER;
        }
        *priority = 0;
        return S_OK;
    }
    HRESULT GetBindResult(CLSID*, uint32_t*, LPOLESTR*, uint32_t*) override { return E_NOTIMPL; }

    // Queues the first step; the binding runs while it is in the
    // apartment's list, which holds a reference.
    HRESULT start()
    {
        // The first step is posted and not run, so the client hears nothing from within
        // BindToStorage. The window must exist before that, as steps are addressed to it.
        window_ = apartmentWindow();
        if (window_ == nullptr) {
            return E_FAIL;
        }
        id_ = ++apartmentBindings.lastId;
        apartmentBindings.running.emplace(id_, this);
        AddRef();
        postStep();
        return S_OK;
    }

    void step()
    {
        // Tested before the state, so an abort wins whatever the binding was about to do.
        if (aborted_) {
            finish(E_ABORT);
            return;
        }
        switch (state_) {
        case State::Starting:
            begin();
            break;
        case State::Sending:
            receive();
            break;
        case State::Delivering:
            deliver();
            break;
        case State::Done:
            break;
        }
    }

    // The single way to end, for success, failure and abort alike. The final Release can destroy
    // the binding, so a caller that goes on using it must hold a reference, as the window
    // procedure does.
    void finish(HRESULT result)
    {
        if (state_ == State::Done) {
            return;
        }
        if (state_ == State::Sending) {
            stopWatching();
        }
        // Marked as done and taken off the list before the callback runs: if OnStopBinding calls
        // Abort, it gets E_FAIL, and queued steps no longer find the binding.
        state_ = State::Done;
        apartmentBindings.running.erase(id_);
        IBindStatusCallback* callback = std::exchange(callback_, nullptr);
        callback->OnStopBinding(result, nullptr);
        callback->Release();
        if (stream_ != nullptr) {
            stream_->Release();
            stream_ = nullptr;
        }
        // Handed over and not destroyed here, because closing a connection takes time and the
        // client is waiting for its result.
        closeLater(std::move(client_));
        Release();
    }

private:
    enum class State { Starting, Sending, Delivering, Done };

    ~UrlBinding() = default;

    void postStep() { Platform::postMessage(window_, kMessageBindingStep, id_, 0); }

    // The step comes when the socket has something for the request; the
    // apartment waits for it among its messages.
    bool watchSocket()
    {
        // Called again after each wake-up that left the answer incomplete. The socket and the
        // sending state are asked for anew each time, as the request may have gone out completely
        // since the last watch.
        socket_ = client_->socket();
        return socket_ >= 0 && Platform::postMessageWhenReady(window_, socket_, client_->sending(),
                                                              kMessageBindingStep, id_, 0);
    }

    // Needs client_, so it may be called only while Sending. Once the answer is whole, socket_ is
    // already -1 and only the client is cancelled.
    void stopWatching()
    {
        if (socket_ >= 0) {
            Platform::cancelMessageWhenReady(socket_);
            socket_ = -1;
        }
        client_->cancel();
    }

    // Asks the client for everything the request needs, in the order OnStartBinding, GetBindInfo,
    // BeginningTransaction, OnProgress, and then sends it. A failure from the first three ends the
    // binding with that same code; the result of OnProgress is ignored and only an abort counts
    // there.
    void begin()
    {
        HRESULT result = callback_->OnStartBinding(0, this);
        if (failed(result) || aborted_) {
            finish(failed(result) ? result : E_ABORT);
            return;
        }
        uint32_t flags = 0;
        BINDINFO info;
        info.cbSize = sizeof(BINDINFO);
        result = callback_->GetBindInfo(&flags, &info);
        if (failed(result)) {
            // Released after a failure too, since the callback may have filled in part of the
            // structure before giving up.
            releaseBindInfo(&info);
            finish(result);
            return;
        }
        // Verbs other than POST are sent as GET. The data below is taken over whatever the verb.
        std::string method = info.dwBindVerb == BINDVERB_POST ? "POST" : "GET";
        if (info.stgmedData.tymed == TYMED_HGLOBAL && info.stgmedData.hGlobal != nullptr) {
            // The smaller of the stated size and the block's real size, so the copy stays inside
            // the block: 500 stated for a block of 200 copies 200, and 10 stated for a block of 16
            // copies 10.
            const size_t size =
                std::min<size_t>(info.cbstgmedData, globalSize(info.stgmedData.hGlobal));
            const auto* bytes = static_cast<const char*>(globalLock(info.stgmedData.hGlobal));
            if (bytes != nullptr) {
                body_.assign(bytes, size);
                globalUnlock(info.stgmedData.hGlobal);
            }
        }
        // The bytes are in body_ by now, so the client's memory can go back before anything is
        // sent.
        releaseBindInfo(&info);

        std::string extraHeaders;
        void* negotiate = nullptr;
        // IHttpNegotiate is optional: a callback without it simply adds no headers.
        if (succeeded(callback_->QueryInterface(IID_IHttpNegotiate, &negotiate)) &&
            negotiate != nullptr) {
            LPOLESTR added = nullptr;
            result = static_cast<IHttpNegotiate*>(negotiate)->BeginningTransaction(url_.c_str(),
                                                                                   u"", 0, &added);
            static_cast<IHttpNegotiate*>(negotiate)->Release();
            // Freed before the result is looked at, so a failing call that still returned a string
            // does not leak it.
            if (added != nullptr) {
                extraHeaders = Platform::utf16ToUtf8(added);
                coTaskMemFree(added);
            }
            if (failed(result)) {
                finish(result);
                return;
            }
        }
        const std::optional<Platform::HttpUrl> url =
            Platform::parseUrl(Platform::utf16ToUtf8(url_));
        if (!url) {
            // The stand-in reaches the local host only.
            finish(INET_E_CANNOT_CONNECT);
            return;
        }
        callback_->OnProgress(0, 0, BINDSTATUS_SENDINGREQUEST, url_.c_str());
        if (aborted_) {
            finish(E_ABORT);
            return;
        }
        // Kept in a member because OnResponse is shown the same lines later.
        lines_ = headerLines(extraHeaders);
        client_ = std::make_unique<Platform::HttpClient>();
        // The request goes out from here, as far as the socket takes it at
        // once; the rest and the answer as the socket is ready for them.
        if (!client_->start(method, *url, lines_, body_, "")) {
            finish(INET_E_DOWNLOAD_FAILURE);
            return;
        }
        // Set before the socket is watched: if the watch fails, finish() sees Sending and cancels
        // the request already under way.
        state_ = State::Sending;
        if (!watchSocket()) {
            finish(INET_E_DOWNLOAD_FAILURE);
            return;
        }
        // The server has the request: time to close what has ended.
        apartmentBindings.ended.clear();
    }

    void receive()
    {
        // The pieces received so far stay in reception_ between steps. No value means the answer
        // is not complete yet, and the binding waits for the socket again.
        std::optional<Platform::HttpResponse> response = client_->receive(reception_);
        if (!response) {
            if (!watchSocket()) {
                finish(INET_E_DOWNLOAD_FAILURE);
            }
            return;
        }
        // The answer is whole: the socket has nothing more for us.
        socket_ = -1;
        answered(std::move(*response));
    }

    // The HTTP status does not decide anything here: a 404 goes to OnResponse like a 200, and
    // unless the client refuses it, its body is delivered in the same way.
    void answered(Platform::HttpResponse response)
    {
        if (!response.answered) {
            finish(INET_E_DOWNLOAD_FAILURE);
            return;
        }
        void* negotiate = nullptr;
        if (succeeded(callback_->QueryInterface(IID_IHttpNegotiate, &negotiate)) &&
            negotiate != nullptr) {
            std::string responseHeaders = response.message.startLine + "\r\n";
            for (const auto& [name, value] : response.message.headers) {
                responseHeaders += name + ": " + value + "\r\n";
            }
            // Holds only the lines the client added in begin(), not the full header of the request
            // as sent.
            std::string requestHeaders;
            for (const std::string& line : lines_) {
                requestHeaders += line + "\r\n";
            }
            LPOLESTR added = nullptr;
            const HRESULT result = static_cast<IHttpNegotiate*>(negotiate)->OnResponse(
                static_cast<uint32_t>(response.status),
                Platform::utf8ToUtf16(responseHeaders).c_str(),
                Platform::utf8ToUtf16(requestHeaders).c_str(), &added);
            static_cast<IHttpNegotiate*>(negotiate)->Release();
            // The request has already gone out, so headers added at this point are freed unused.
            coTaskMemFree(added);
            if (failed(result) || aborted_) {
                finish(failed(result) ? result : E_ABORT);
                return;
            }
        }
        // The body is moved into shared storage once and not copied again for the stream. The new
        // stream's first reference belongs to the binding until finish().
        answer_ = std::make_shared<const std::string>(std::move(response.message.body));
        stream_ = new DataStream(answer_);
        state_ = State::Delivering;
        // The first piece goes out in the step that completed the answer; only later pieces need a
        // message.
        deliver();
    }

    // One piece of the body per step; an empty body still gives one
    // notification, the last.
    void deliver()
    {
        // With a body of 2.5 times kUrlDataNotificationBytes there are three calls: the first flag
        // at 1, the intermediate flag at 2, then the last and fully-available flags at 2.5. A body
        // of exactly one piece or less gets a single call with first, last and fully-available
        // together, without an empty call after it.
        const size_t total = answer_->size();
        const size_t announced = std::min(total, delivered_ + kUrlDataNotificationBytes);
        uint32_t flags =
            delivered_ == 0 ? BSCF_FIRSTDATANOTIFICATION : BSCF_INTERMEDIATEDATANOTIFICATION;
        if (announced == total) {
            flags = (delivered_ == 0 ? BSCF_FIRSTDATANOTIFICATION : 0) | BSCF_LASTDATANOTIFICATION |
                    BSCF_DATAFULLYAVAILABLE;
        }
        // The stream is told before the client is, so that a Read from within OnDataAvailable
        // already finds the new bytes.
        delivered_ = announced;
        stream_->announce(announced);
        FORMATETC format;
        format.tymed = TYMED_ISTREAM;
        STGMEDIUM medium;
        medium.tymed = TYMED_ISTREAM;
        // The stream is lent for the call without a reference of its own; a client that wants to
        // keep it must call AddRef.
        medium.pstm = stream_;
        // The size passed is the total announced so far, not the size of this piece.
        const HRESULT result =
            callback_->OnDataAvailable(flags, static_cast<uint32_t>(announced), &format, &medium);
        // E_PENDING is no error here: a client that read until the stream ran dry may return what
        // Read gave it.
        if (failed(result) && result != E_PENDING) {
            finish(result);
            return;
        }
        if (announced == total) {
            // The end follows the last piece at once.
            finish(S_OK);
            return;
        }
        // Returning to the message loop between pieces lets the apartment handle its other
        // messages during a long body.
        postStep();
    }

    std::u16string url_;
    // Holds a reference and turns null in finish().
    IBindStatusCallback* callback_;
    Platform::WindowHandle window_ = nullptr;
    uintptr_t id_ = 0;
    State state_ = State::Starting;
    bool aborted_ = false;
    std::string body_;
    std::vector<std::string> lines_;
    std::unique_ptr<Platform::HttpClient> client_;
    Platform::HttpReception reception_;
    // -1 whenever no socket is being watched.
    int socket_ = -1;
    std::shared_ptr<const std::string> answer_;
    DataStream* stream_ = nullptr;
    size_t delivered_ = 0;
    Counted count_;
};

intptr_t bindingWindowProcedure(Platform::WindowHandle window, uint32_t message, uintptr_t wParam,
                                intptr_t lParam)
{
    if (message == kMessageBindingStep) {
        // A step whose binding has ended is dropped without effect.
        const auto found = apartmentBindings.running.find(wParam);
        if (found != apartmentBindings.running.end()) {
            UrlBinding* binding = found->second;
            // A step may finish the binding and give up the list's reference. This one keeps the
            // object alive until step() has returned.
            binding->AddRef();
            binding->step();
            binding->Release();
        }
        return 0;
    }
    if (message == Platform::MessageTimer && wParam == kCloseTimer) {
        // A timer repeats until it is killed, and one round is enough. Clearing the flag lets the
        // next ended binding set a new one.
        Platform::killTimer(window, kCloseTimer);
        apartmentBindings.closeTimerSet = false;
        apartmentBindings.ended.clear();
        return 0;
    }
    return Platform::defaultWindowProcedure(window, message, wParam, lParam);
}

bool hasScheme(const std::u16string& url)
{
    const auto letter = [](char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    };
    const size_t colon = url.find(u':');
    if (colon == std::u16string::npos || colon == 0 || !letter(url[0])) {
        return false;
    }
    return std::all_of(
        url.begin(), url.begin() + static_cast<std::ptrdiff_t>(colon), [&](char16_t c) {
            return letter(c) || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
        });
}

bool hasDotSegment(const std::u16string& path)
{
    size_t pos = 0;
    // The bound includes the size itself, so the segment after the last slash is checked as well,
    // even when it is empty. Only whole segments count: "a..b" is left alone.
    while (pos <= path.size()) {
        const size_t end = std::min(path.find(u'/', pos), path.size());
        const std::u16string_view segment(path.data() + pos, end - pos);
        if (segment == u"." || segment == u"..") {
            return true;
        }
        pos = end + 1;
    }
    return false;
}

// The path with its "." and ".." segments taken out.
std::u16string withoutDotSegments(const std::u16string& path)
{
    // Most paths have none: they stay as they are.
    if (!hasDotSegment(path)) {
        return path;
    }
    // A leading slash gives an empty first segment, which puts the slash back when the parts are
    // joined. "/a/b/../c" collects "", "a", "b", drops "b", adds "c" and becomes "/a/c".
    std::vector<std::u16string> segments;
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t end = path.find(u'/', pos);
        if (end == std::u16string::npos) {
            end = path.size();
        }
        const std::u16string segment = path.substr(pos, end - pos);
        const bool last = end == path.size();
        if (segment == u"..") {
            // The first segment stays, so surplus ".." cannot climb above the root: "/../x"
            // becomes "/x".
            if (segments.size() > 1) {
                segments.pop_back();
            }
            // A path ending in ".." or "." names a directory, and the empty segment keeps its
            // closing slash: "/a/b/.." becomes "/a/".
            if (last) {
                segments.emplace_back();
            }
        } else if (segment == u".") {
            if (last) {
                segments.emplace_back();
            }
        } else {
            segments.push_back(segment);
        }
        pos = end + 1;
    }
    std::u16string joined;
    for (size_t i = 0; i < segments.size(); ++i) {
        joined += (i == 0 ? u"" : u"/") + segments[i];
    }
    return joined;
}

// The URL against the page's URL, as a browser resolves a link.
std::u16string resolved(const std::u16string& base, const std::u16string& url)
{
    const size_t schemeEnd = base.find(u"://");
    if (schemeEnd == std::u16string::npos) {
        return url;
    }
    if (url.rfind(u"//", 0) == 0) {
        return base.substr(0, schemeEnd + 1) + url;
    }
    const size_t hostEnd = std::min(base.find_first_of(u"/?#", schemeEnd + 3), base.size());
    const std::u16string origin = base.substr(0, hostEnd);
    std::u16string basePath = base.substr(hostEnd, base.find_first_of(u"?#", hostEnd) - hostEnd);
    if (basePath.empty()) {
        basePath = u"/";
    }
    if (url.empty() || url.front() == u'#') {
        return base.substr(0, base.find(u'#')) + url;
    }
    if (url.front() == u'?') {
        return origin + basePath + url;
    }
    const size_t queryStart = std::min(url.find_first_of(u"?#"), url.size());
    const std::u16string urlPath = url.substr(0, queryStart);
    const std::u16string path =
        urlPath.front() == u'/' ? urlPath : basePath.substr(0, basePath.rfind(u'/') + 1) + urlPath;
    return origin + withoutDotSegments(path) + url.substr(queryStart);
}

// Holds nothing but the URL, which does not change, so one moniker can be bound several times,
// each time with a UrlBinding of its own.
class UrlMoniker final : public IMoniker {
public:
    explicit UrlMoniker(std::u16string url) : url_(std::move(url)) {}

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        return answerQuery(this, riid, {IID_IMoniker}, object);
    }
    ZS_COM_COUNTED

    // Always asynchronous: MK_S_ASYNCHRONOUS and no object; the data comes
    // through the callback's OnDataAvailable.
    HRESULT BindToStorage(IBindCtx* bindContext, IMoniker* left, REFIID riid,
                          void** object) override
    {
        if (object == nullptr) {
            return E_POINTER;
        }
        *object = nullptr;
        if (bindContext == nullptr || left != nullptr) {
            return E_INVALIDARG;
        }
        // The data is offered as a stream only, so other interfaces are refused before anything
        // starts.
        if (!(riid == IID_IStream || riid == IID_ISequentialStream)) {
            return E_NOINTERFACE;
        }
        // The binding lives on messages and thread-local state, so it cannot run on a thread that
        // has no apartment.
        if (!isApartmentThread()) {
            return CO_E_NOTINITIALIZED;
        }
        IUnknown* holder = nullptr;
        if (failed(bindContext->GetObjectParam(callbackKey(), &holder)) || holder == nullptr) {
            return E_INVALIDARG;
        }
        void* callback = nullptr;
        const HRESULT found = holder->QueryInterface(IID_IBindStatusCallback, &callback);
        holder->Release();
        if (failed(found) || callback == nullptr) {
            return E_INVALIDARG;
        }
        auto* binding = new UrlBinding(url_, static_cast<IBindStatusCallback*>(callback));
        // The binding took its own reference in its constructor, so the one from QueryInterface is
        // given back.
        static_cast<IBindStatusCallback*>(callback)->Release();
        const HRESULT started = binding->start();
        // Gives up the creator's reference; a started binding lives on through the apartment's
        // list.
        binding->Release();
        return failed(started) ? started : MK_S_ASYNCHRONOUS;
    }

    HRESULT GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR* displayName) override
    {
        // The string is newly allocated and belongs to the caller, who must free it with
        // coTaskMemFree.
        if (displayName == nullptr) {
            return E_POINTER;
        }
        *displayName = coTaskMemString(url_);
        return *displayName == nullptr ? E_OUTOFMEMORY : S_OK;
    }

private:
    ~UrlMoniker() = default;

    std::u16string url_;
    Counted count_;
};

} // namespace

HRESULT createUrlMoniker(IMoniker* context, LPCOLESTR url, IMoniker** moniker)
{
    if (moniker == nullptr) {
        return E_POINTER;
    }
    *moniker = nullptr;
    if (url == nullptr) {
        return E_INVALIDARG;
    }
    std::u16string text = url;
    if (hasScheme(text)) {
        // Scheme names are compared without regard to case.
        for (size_t i = 0; text[i] != u':'; ++i) {
            if (text[i] >= u'A' && text[i] <= u'Z') {
                text[i] = static_cast<char16_t>(text[i] - u'A' + u'a');
            }
        }
    } else {
        if (context == nullptr) {
            return MK_E_SYNTAX;
        }
        LPOLESTR base = nullptr;
        if (failed(context->GetDisplayName(nullptr, nullptr, &base)) || base == nullptr) {
            return MK_E_SYNTAX;
        }
        const std::u16string page = base;
        coTaskMemFree(base);
        if (!hasScheme(page)) {
            return MK_E_SYNTAX;
        }
        text = resolved(page, text);
    }
    *moniker = new UrlMoniker(std::move(text));
    return S_OK;
}

HRESULT createAsyncBindCtx(uint32_t, IBindStatusCallback* callback, void*, IBindCtx** bindContext)
{
    if (bindContext == nullptr) {
        return E_POINTER;
    }
    *bindContext = nullptr;
    if (callback == nullptr) {
        return E_INVALIDARG;
    }
    auto* created = new BindContext();
    // The result needs no check, because both arguments are known to be non-null. The context now
    // holds its own reference to the callback.
    created->RegisterObjectParam(callbackKey(), callback);
    *bindContext = created;
    return S_OK;
}

// Affects later binds only: a running binding keeps the callback it started with. The caller must
// release what it receives through previous.
HRESULT registerBindStatusCallback(IBindCtx* bindContext, IBindStatusCallback* callback,
                                   IBindStatusCallback** previous, uint32_t)
{
    if (previous != nullptr) {
        *previous = nullptr;
    }
    if (bindContext == nullptr || callback == nullptr) {
        return E_INVALIDARG;
    }
    // The old callback has to be fetched before it is replaced, since the context drops its
    // reference to it then.
    IUnknown* before = nullptr;
    if (succeeded(bindContext->GetObjectParam(callbackKey(), &before)) && before != nullptr) {
        void* asCallback = nullptr;
        if (previous != nullptr &&
            succeeded(before->QueryInterface(IID_IBindStatusCallback, &asCallback))) {
            *previous = static_cast<IBindStatusCallback*>(asCallback);
        }
        before->Release();
    }
    return bindContext->RegisterObjectParam(callbackKey(), callback);
}

void endApartmentBindings()
{
    ApartmentBindings& apartment = apartmentBindings;
    // Starts again from the first entry each time because finish() erases the entry and its
    // OnStopBinding may change the list, which would invalidate an iterator.
    while (!apartment.running.empty()) {
        UrlBinding* binding = apartment.running.begin()->second;
        binding->finish(E_ABORT);
    }
    // Comes after the loop, since each finish() may have added a connection to this list.
    apartment.ended.clear();
    // The timer belonged to the window destroyed below. With the flag left set, a window created
    // later on this thread would not get one.
    apartment.closeTimerSet = false;
    if (apartment.window != nullptr) {
        Platform::destroyWindow(apartment.window);
        apartment.window = nullptr;
    }
}

} // namespace Com
