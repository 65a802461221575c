/*
 * Runs the URL moniker against a scripted bank server and checks what a binding tells its
 * callback, in which order and on which thread. startBinding() begins an asynchronous binding,
 * pumpUntilStopped() runs the apartment's queue, and RecordingCallback keeps the events, the data
 * and the result for the test to compare. Nothing is reported unless the queue runs or the
 * apartment ends, so each test has to pump before it looks. The later tests cover how relative
 * URLs are resolved and how a bind context holds its callback.
 */
#include "platform/ComRuntime.h"
#include "platform/ComUrlMoniker.h"
#include "platform/TextConversion.h"
#include "platform/WindowSystem.h"

#include "BankHttpServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace Com;
using ZsFakeBrowser::BankHttpServer;

namespace {

// Ties the COM apartment to a scope. Its end also stops bindings that are still running, so a
// callback with an unfinished binding has to be declared outside that scope and outlive it.
class Apartment {
public:
    Apartment() { EXPECT_EQ(coInitialize(), S_OK); }
    ~Apartment() { coUninitialize(); }
};

// A status callback that records what the binding tells it, and on which
// thread.
class RecordingCallback final : public IBindStatusCallback, public IHttpNegotiate {
public:
    // Both bases bring their own IUnknown, so the answer for IUnknown is always the
    // IBindStatusCallback side, as COM's identity rule asks. With negotiates set to false the
    // second interface is denied, and the binding has to do without added headers.
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (riid == IID_IUnknown || riid == IID_IBindStatusCallback) {
            *object = static_cast<IBindStatusCallback*>(this);
        } else if (riid == IID_IHttpNegotiate && negotiates) {
            *object = static_cast<IHttpNegotiate*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    // A bare count that never deletes, because the tests keep the object on the stack. It starts
    // at 1 for the test itself, so a final 1 shows that every other holder has let go.
    ULONG AddRef() override { return ++references; }
    ULONG Release() override { return --references; }

    HRESULT OnStartBinding(uint32_t, IBinding* started) override
    {
        note("start");
        // Kept without a reference of its own and cleared in OnStopBinding, so it may be used only
        // between these two calls.
        binding = started;
        return S_OK;
    }
    HRESULT GetPriority(int32_t*) override { return S_OK; }
    HRESULT OnLowResource(uint32_t) override { return S_OK; }
    HRESULT OnProgress(ULONG, ULONG, ULONG, LPCOLESTR) override { return S_OK; }
    HRESULT OnStopBinding(HRESULT result, LPCOLESTR) override
    {
        note("stop");
        stopResult = result;
        stopped = true;
        binding = nullptr;
        return S_OK;
    }
    HRESULT GetBindInfo(uint32_t* flags, BINDINFO* info) override
    {
        note("info");
        *flags = BINDF_ASYNCHRONOUS | BINDF_ASYNCSTORAGE;
        // An empty body leaves the bind verb as it came, which makes the request a GET.
        if (!postBody.empty()) {
            info->dwBindVerb = BINDVERB_POST;
            info->stgmedData.tymed = TYMED_HGLOBAL;
            // Movable memory has no address until it is locked, hence the lock around the copy.
            // The size is also given in cbstgmedData, since the block itself may be larger than
            // what was asked for.
            info->stgmedData.hGlobal = globalAlloc(GMEM_MOVEABLE, postBody.size());
            std::memcpy(globalLock(info->stgmedData.hGlobal), postBody.data(), postBody.size());
            globalUnlock(info->stgmedData.hGlobal);
            info->cbstgmedData = static_cast<uint32_t>(postBody.size());
        }
        return S_OK;
    }
    HRESULT OnDataAvailable(uint32_t flags, uint32_t size, FORMATETC*, STGMEDIUM* medium) override
    {
        note("data");
        // The size is recorded as it was told and not used for reading: it counts from the start
        // of the answer, not from the last notification.
        notifications.push_back({flags, size});
        char buffer[1000];
        ULONG read = 0;
        // Reads pieces of up to 1000 bytes until the stream gives something other than S_OK, so
        // each notification takes what has come since the one before.
        while (medium->pstm->Read(buffer, sizeof(buffer), &read) == S_OK) {
            data.append(buffer, read);
        }
        return S_OK;
    }
    HRESULT OnObjectAvailable(REFIID, IUnknown*) override { return S_OK; }
    HRESULT BeginningTransaction(LPCOLESTR, LPCOLESTR, uint32_t, LPOLESTR* added) override
    {
        note("begin");
        *added = coTaskMemString(u"Content-Type: application/xml\r\nX-Bank: 1\r\n");
        return S_OK;
    }
    HRESULT OnResponse(uint32_t code, LPCOLESTR, LPCOLESTR, LPOLESTR* added) override
    {
        note("response");
        // Stays 0 if no response ever arrives, which the failing cases rely on.
        status = code;
        *added = nullptr;
        return S_OK;
    }

    // Compares with the thread that built the callback, so the object must be created on the
    // apartment's thread. The mark stays set once any event has come from elsewhere.
    void note(const char* event)
    {
        events.emplace_back(event);
        if (std::this_thread::get_id() != apartmentThread) {
            offThread = true;
        }
    }

    struct Notification {
        uint32_t flags;
        uint32_t size;
    };
    ULONG references = 1;
    bool negotiates = true;
    std::string postBody;
    std::vector<std::string> events;
    std::vector<Notification> notifications;
    std::string data;
    uint32_t status = 0;
    HRESULT stopResult = S_OK;
    bool stopped = false;
    bool offThread = false;
    IBinding* binding = nullptr;
    std::thread::id apartmentThread = std::this_thread::get_id();
};

// Handles what is queued now and returns without waiting.
void dispatchQueued()
{
    Platform::WindowMessage message;
    while (Platform::peekMessage(message, true)) {
        Platform::dispatchMessage(message);
    }
}

// Runs the apartment's queue until the binding stopped.
bool pumpUntilStopped(const RecordingCallback& callback)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!callback.stopped && std::chrono::steady_clock::now() < deadline) {
        dispatchQueued();
        // The messages just handled may have brought the stop; waiting then would only lose time.
        if (!callback.stopped) {
            Platform::waitMessage(50);
        }
    }
    return callback.stopped;
}

HRESULT startBinding(const std::string& url, RecordingCallback& callback)
{
    IMoniker* moniker = nullptr;
    EXPECT_EQ(createUrlMoniker(nullptr, Platform::utf8ToUtf16(url).c_str(), &moniker), S_OK);
    IBindCtx* context = nullptr;
    EXPECT_EQ(createAsyncBindCtx(0, &callback, nullptr, &context), S_OK);
    // A value that is not null, so that the check below proves BindToStorage cleared it. The data
    // comes through OnDataAvailable and not through this pointer.
    void* stream = reinterpret_cast<void*>(1);
    const HRESULT result = moniker->BindToStorage(context, nullptr, IID_IStream, &stream);
    EXPECT_EQ(stream, nullptr);
    // Both are released while the binding is still pending, so it has to hold for itself whatever
    // it needs.
    context->Release();
    moniker->Release();
    return result;
}

// A port on which nothing listens.
uint16_t closedPort()
{
    // The address asks for port 0, so the system picks a free one; getsockname reads which, and
    // closing the socket leaves the port without a listener.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

std::u16string displayName(IMoniker* moniker)
{
    LPOLESTR name = nullptr;
    EXPECT_EQ(moniker->GetDisplayName(nullptr, nullptr, &name), S_OK);
    // Copied before the name is freed, since GetDisplayName hands the memory over to the caller.
    std::u16string text = name;
    coTaskMemFree(name);
    return text;
}

// Under /proc/self/fd an open socket is a link whose target begins with "socket:". The descriptor
// of the directory walk itself is no socket and does not count, and the error code keeps a
// vanished entry from throwing.
size_t openSockets()
{
    size_t count = 0;
    for (const auto& file : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(file.path(), error).string();
        count += target.rfind("socket:", 0) == 0 ? 1 : 0;
    }
    return count;
}

} // namespace

TEST(UrlMoniker, PostReportsThroughTheApartmentsQueueAfterBindToStorage)
{
    Apartment apartment;
    BankHttpServer bank([](const BankHttpServer::Request&) {
        BankHttpServer::Answer answer;
        answer.contentType = "application/xml";
        answer.body = "<answer/>";
        return answer;
    });
    RecordingCallback callback;
    // The two escaped bytes are one UTF-8 letter; the body has to arrive byte for byte, without
    // any conversion.
    callback.postBody = "<request>\xC3\xA4</request>";
    EXPECT_EQ(startBinding(bank.url("/xml"), callback), MK_S_ASYNCHRONOUS);
    // Only the queue may deliver events, and it has not run yet.
    EXPECT_TRUE(callback.events.empty()) << "no callback before BindToStorage returned";
    ASSERT_TRUE(pumpUntilStopped(callback));

    EXPECT_EQ(callback.events,
              (std::vector<std::string>{"start", "info", "begin", "response", "data", "stop"}));
    EXPECT_FALSE(callback.offThread);
    EXPECT_EQ(callback.stopResult, S_OK);
    EXPECT_EQ(callback.status, 200u);
    EXPECT_EQ(callback.data, "<answer/>");
    ASSERT_EQ(bank.requests().size(), 1u);
    const BankHttpServer::Request request = bank.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/xml");
    EXPECT_EQ(request.message.body, callback.postBody);
    EXPECT_EQ(request.message.header("content-type"), "application/xml");
    EXPECT_EQ(request.message.header("x-bank"), "1");
    // Back to the test's own reference.
    EXPECT_EQ(callback.references, 1u) << "the binding released the callback";
}

// More than the socket takes at once: the rest goes out as the server
// reads, while the apartment waits for the socket among its messages.
TEST(UrlMoniker, ABodyLargerThanTheSocketTakesGoesOutWhole)
{
    Apartment apartment;
    BankHttpServer bank([](const BankHttpServer::Request& request) {
        BankHttpServer::Answer answer;
        answer.body = std::to_string(request.message.body.size());
        return answer;
    });
    RecordingCallback callback;
    // No added headers are needed here, so this also covers a callback without IHttpNegotiate.
    callback.negotiates = false;
    // 8 << 20 is 8388608 bytes, and the server answers with the number it received. The different
    // last byte shows up a body whose end was lost or replaced.
    callback.postBody.assign(8 << 20, 'b');
    callback.postBody.back() = 'e';
    EXPECT_EQ(startBinding(bank.url("/xml"), callback), MK_S_ASYNCHRONOUS);
    ASSERT_TRUE(pumpUntilStopped(callback));
    EXPECT_EQ(callback.stopResult, S_OK);
    EXPECT_EQ(callback.data, std::to_string(callback.postBody.size()));
    ASSERT_EQ(bank.requests().size(), 1u);
    EXPECT_EQ(bank.requests().front().message.body, callback.postBody);
}

// The connection of an ended binding is closed later, when the apartment
// has nothing else to do, even when no other request follows.
TEST(UrlMoniker, AnEndedBindingsConnectionClosesWhileTheApartmentIdles)
{
    Apartment apartment;
    BankHttpServer bank([](const BankHttpServer::Request&) { return BankHttpServer::Answer{}; });
    // Taken after the server has started, so its listening socket is in the count. Server and
    // client share this process, so both ends of the connection must be gone before the number is
    // reached again.
    const size_t before = openSockets();
    RecordingCallback callback;
    startBinding(bank.url("/page"), callback);
    ASSERT_TRUE(pumpUntilStopped(callback));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (openSockets() > before && std::chrono::steady_clock::now() < deadline) {
        // Waiting comes first here, because the closing is expected in the apartment's idle time
        // and not from a message the test sends.
        Platform::waitMessage(50);
        dispatchQueued();
    }
    EXPECT_EQ(openSockets(), before);
}

TEST(UrlMoniker, LongAnswerComesInPiecesWithCumulativeSizes)
{
    Apartment apartment;
    // Two full notifications and a remainder of 7232 bytes, so that there is a first, a middle and
    // a last one.
    const std::string body(2 * kUrlDataNotificationBytes + 7232, 'x');
    BankHttpServer bank([&](const BankHttpServer::Request&) {
        BankHttpServer::Answer answer;
        answer.body = body;
        return answer;
    });
    RecordingCallback callback;
    callback.negotiates = false;
    startBinding(bank.url("/page"), callback);
    ASSERT_TRUE(pumpUntilStopped(callback));
    ASSERT_EQ(callback.notifications.size(), 3u);
    EXPECT_EQ(callback.notifications[0].flags, BSCF_FIRSTDATANOTIFICATION);
    EXPECT_EQ(callback.notifications[0].size, kUrlDataNotificationBytes);
    EXPECT_EQ(callback.notifications[1].flags, BSCF_INTERMEDIATEDATANOTIFICATION);
    // The total so far and not the size of the piece: one unit, then two, then the whole body.
    EXPECT_EQ(callback.notifications[1].size, 2 * kUrlDataNotificationBytes);
    EXPECT_EQ(callback.notifications[2].flags, BSCF_LASTDATANOTIFICATION | BSCF_DATAFULLYAVAILABLE);
    EXPECT_EQ(callback.notifications[2].size, body.size());
    EXPECT_EQ(callback.data, body);
    EXPECT_EQ(bank.requests().at(0).method, "GET");
}

TEST(UrlMoniker, BindingEndsAsTheAnswerOrItsAbsenceSays)
{
    BankHttpServer bank([](const BankHttpServer::Request&) {
        BankHttpServer::Answer answer;
        answer.status = 500;
        answer.body = "server error page";
        return answer;
    });
    struct Case {
        std::string url;
        HRESULT stop;
        uint32_t status;
        std::string data;
    };
    // A refused connection ends differently from an address that cannot be reached at all: the
    // .example domain is reserved and resolves nowhere, and ftp is not served by this moniker. In
    // these three cases no response is seen, so status and data stay empty.
    for (const Case& c : {
             // An error status is no failure of the binding: its page is the data.
             Case{bank.url("/xml"), S_OK, 500, "server error page"},
             Case{"http://127.0.0.1:" + std::to_string(closedPort()) + "/xml",
                  INET_E_DOWNLOAD_FAILURE, 0, ""},
             Case{"http://bank.example/xml", INET_E_CANNOT_CONNECT, 0, ""},
             Case{"ftp://127.0.0.1/xml", INET_E_CANNOT_CONNECT, 0, ""},
         }) {
        Apartment apartment;
        RecordingCallback callback;
        startBinding(c.url, callback);
        ASSERT_TRUE(pumpUntilStopped(callback)) << c.url;
        EXPECT_EQ(callback.stopResult, c.stop) << c.url;
        EXPECT_EQ(callback.status, c.status) << c.url;
        EXPECT_EQ(callback.data, c.data) << c.url;
        EXPECT_EQ(callback.references, 1u) << c.url;
    }
}

TEST(UrlMoniker, AbortAndTheApartmentsEndStopASilentServersBinding)
{
    BankHttpServer bank([](const BankHttpServer::Request&) {
        BankHttpServer::Answer answer;
        answer.silent = true;
        return answer;
    });
    {
        Apartment apartment;
        RecordingCallback callback;
        startBinding(bank.url("/xml"), callback);
        // Gets the request on its way. The wait below only blocks and does not run the queue, so
        // the sending must have been started here.
        dispatchQueued();
        ASSERT_TRUE(bank.waitForRequests("/xml", 1, std::chrono::seconds(20)));
        ASSERT_NE(callback.binding, nullptr);
        EXPECT_EQ(callback.binding->Abort(), S_OK);
        // The abort is also reported through OnStopBinding, so the queue has to run once more.
        ASSERT_TRUE(pumpUntilStopped(callback));
        EXPECT_EQ(callback.stopResult, E_ABORT);
    }
    // Declared outside the block, because the end of the apartment still calls it.
    RecordingCallback callback;
    {
        Apartment apartment;
        startBinding(bank.url("/xml"), callback);
        dispatchQueued();
        // The bank's list goes on from the aborted binding, so this one's request is the second.
        ASSERT_TRUE(bank.waitForRequests("/xml", 2, std::chrono::seconds(20)));
    }
    // Nothing was pumped after the request, so the stop can only have come from the end of the
    // apartment.
    EXPECT_TRUE(callback.stopped);
    EXPECT_EQ(callback.stopResult, E_ABORT);
    EXPECT_EQ(callback.references, 1u);
}

TEST(UrlMoniker, RelativeUrlsResolveAgainstTheContextsDisplayName)
{
    IMoniker* page = nullptr;
    ASSERT_EQ(createUrlMoniker(nullptr, u"http://127.0.0.1:8080/bank/dir/page.html?x=1", &page),
              S_OK);
    struct Case {
        const char16_t* url;
        const char16_t* resolved;
    };
    for (const Case& c : {
             // The last segment of the page's path is replaced and the page's query dropped.
             Case{u"xml", u"http://127.0.0.1:8080/bank/dir/xml"},
             Case{u"/xml", u"http://127.0.0.1:8080/xml"},
             Case{u"../xml?a=b", u"http://127.0.0.1:8080/bank/xml?a=b"},
             Case{u"./a/../b", u"http://127.0.0.1:8080/bank/dir/b"},
             Case{u"?y=2", u"http://127.0.0.1:8080/bank/dir/page.html?y=2"},
             Case{u"//other:1/p", u"http://other:1/p"},
             Case{u"HTTP://Host/X", u"http://Host/X"},
         }) {
        IMoniker* moniker = nullptr;
        ASSERT_EQ(createUrlMoniker(page, c.url, &moniker), S_OK);
        EXPECT_EQ(Platform::utf16ToUtf8(displayName(moniker)), Platform::utf16ToUtf8(c.resolved));
        moniker->Release();
    }
    page->Release();
    // Not null at first, so that the failed call is shown to clear it. A relative URL without a
    // context has nothing to be resolved against.
    IMoniker* moniker = reinterpret_cast<IMoniker*>(1);
    EXPECT_EQ(createUrlMoniker(nullptr, u"xml", &moniker), MK_E_SYNTAX);
    EXPECT_EQ(moniker, nullptr);
}

TEST(UrlMoniker, BindToStorageNeedsACallbackAndAnApartment)
{
    IMoniker* moniker = nullptr;
    ASSERT_EQ(createUrlMoniker(nullptr, u"http://127.0.0.1:1/x", &moniker), S_OK);
    RecordingCallback callback;
    IBindCtx* context = nullptr;
    ASSERT_EQ(createAsyncBindCtx(0, &callback, nullptr, &context), S_OK);
    void* stream = nullptr;
    // The callback is in place, so the missing apartment is the only thing left to refuse.
    EXPECT_EQ(moniker->BindToStorage(context, nullptr, IID_IStream, &stream), CO_E_NOTINITIALIZED);
    {
        Apartment apartment;
        std::u16string key = u"_BSCB_Holder_";
        // Takes the callback out of the context, so the next call fails for that reason although
        // the apartment now exists. The key is a string object because the method wants a pointer
        // to writable characters.
        EXPECT_EQ(context->RevokeObjectParam(key.data()), S_OK);
        EXPECT_EQ(moniker->BindToStorage(context, nullptr, IID_IStream, &stream), E_INVALIDARG);
        IBindStatusCallback* previous = nullptr;
        EXPECT_EQ(registerBindStatusCallback(context, &callback, &previous, 0), S_OK);
        // Nothing was held under the key any more, so there is no earlier callback to hand out.
        EXPECT_EQ(previous, nullptr);
        // Callback and apartment are both there now; only the requested interface is wrong.
        EXPECT_EQ(moniker->BindToStorage(context, nullptr, IID_IDispatch, &stream), E_NOINTERFACE);
    }
    context->Release();
    moniker->Release();
    EXPECT_EQ(callback.references, 1u);
}

// The bind context holds one object per key, found by the key's text; a
// callback registered over another hands the earlier one out and the
// context keeps its references straight.
TEST(UrlMoniker, ABindContextHoldsOneCallbackPerKey)
{
    RecordingCallback first;
    RecordingCallback second;
    IBindCtx* context = nullptr;
    ASSERT_EQ(createAsyncBindCtx(0, &first, nullptr, &context), S_OK);
    // One reference is the test's, the other the context's.
    EXPECT_EQ(first.references, 2u);
    IBindStatusCallback* previous = nullptr;
    ASSERT_EQ(registerBindStatusCallback(context, &second, &previous, 0), S_OK);
    EXPECT_EQ(previous, &first);
    EXPECT_EQ(first.references, 2u) << "the context let go, the caller holds it";
    previous->Release();
    EXPECT_EQ(second.references, 2u);

    std::u16string key = u"_BSCB_Holder_";
    IUnknown* held = nullptr;
    ASSERT_EQ(context->GetObjectParam(key.data(), &held), S_OK);
    // The cast picks the same base that QueryInterface returns for IUnknown; the object has two,
    // and the other one has a different address.
    EXPECT_EQ(held, static_cast<IBindStatusCallback*>(&second));
    held->Release();
    // Shorter by the last underscore only, so a comparison of mere beginnings would wrongly find
    // the callback. Getting it fails, while revoking it merely says that nothing was there.
    std::u16string other = u"_BSCB_Holder";
    EXPECT_EQ(context->GetObjectParam(other.data(), &held), E_FAIL);
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(context->RevokeObjectParam(other.data()), S_FALSE);

    // The context gives back its callback as it goes; the first was already returned through the
    // earlier pointer.
    context->Release();
    EXPECT_EQ(first.references, 1u);
    EXPECT_EQ(second.references, 1u);
}
