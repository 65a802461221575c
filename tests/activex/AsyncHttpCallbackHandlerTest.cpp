/*
 * Drives AsyncHttpCallbackHandler by hand, as a URL binding would, and checks what ends up in its
 * AsyncHttpResult. GetBindInfo and BeginningTransaction hand out the request, OnResponse brings
 * the status, OnDataAvailable delivers bytes from a stream and OnStopBinding completes the result.
 * Handler owns one reference to the object under test, and TextStream plays the answer's body,
 * which can grow between notifications.
 */
#include "AsyncHttpCallbackHandler.h"

#include "platform/TextConversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Com;
using namespace ZeroradaRudazazUdozar;

namespace {

// A stream over a fixed text, read in the pieces the reader asks for.
class TextStream final : public IStream {
public:
    explicit TextStream(std::string text) : text_(std::move(text)) {}
    HRESULT QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The stream lives on the test's stack, so the counts are fixed and Release destroys nothing.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT Read(void* buffer, ULONG size, ULONG* read) override
    {
        // Gives at most what is left and answers S_FALSE once nothing is. Ten bytes of text read
        // with a size of 8 come as 8, then 2, both with S_OK, then 0 with S_FALSE.
        const size_t n = std::min<size_t>(size, text_.size() - position_);
        std::memcpy(buffer, text_.data() + position_, n);
        position_ += n;
        *read = static_cast<ULONG>(n);
        return n == 0 ? S_FALSE : S_OK;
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

    // More of the text; what was read stays read.
    void append(const std::string& more) { text_ += more; }

private:
    std::string text_;
    size_t position_ = 0;
};

// Pairs a handler with the result it fills. result is declared before handler because the
// handler's construction uses it, and members are initialised in declaration order. The new
// handler starts with one reference, which the destructor gives back.
struct Handler {
    Handler()
        : result(SecurityApi::makeHeapObject<AsyncHttpResult>()),
          handler(new AsyncHttpCallbackHandler(result, GuiButtonCallbackPtr(), {},
                                               "application/xml", "X-Order: 1"))
    {
    }
    ~Handler() { handler->Release(); }

    HRESULT data(TextStream& stream, uint32_t size)
    {
        STGMEDIUM medium;
        medium.tymed = TYMED_ISTREAM;
        medium.pstm = &stream;
        return static_cast<IBindStatusCallback*>(handler)->OnDataAvailable(0, size, nullptr,
                                                                           &medium);
    }

    SecurityApi::HeapObjectPtr<AsyncHttpResult> result;
    AsyncHttpCallbackHandler* handler;
};

// The handler carries two COM interfaces, each with its own table pointer, so the cast selects the
// address that QueryInterface is expected to return for this one.
IBindStatusCallback* callbackOf(AsyncHttpCallbackHandler* handler)
{
    return static_cast<IBindStatusCallback*>(handler);
}

IHttpNegotiate* negotiateOf(AsyncHttpCallbackHandler* handler)
{
    return static_cast<IHttpNegotiate*>(handler);
}

} // namespace

TEST(AsyncHttpCallbackHandler, AnswersItsTwoInterfacesAndNothingElse)
{
    Handler h;
    void* object = nullptr;
    ASSERT_EQ(callbackOf(h.handler)->QueryInterface(IID_IUnknown, &object), S_OK);
    EXPECT_EQ(object, callbackOf(h.handler));
    ASSERT_EQ(callbackOf(h.handler)->QueryInterface(IID_IBindStatusCallback, &object), S_OK);
    EXPECT_EQ(object, callbackOf(h.handler));
    ASSERT_EQ(negotiateOf(h.handler)->QueryInterface(IID_IHttpNegotiate, &object), S_OK);
    EXPECT_EQ(object, negotiateOf(h.handler));
    // The non-null start value shows that a refusal really clears the pointer.
    object = reinterpret_cast<void*>(1);
    EXPECT_EQ(callbackOf(h.handler)->QueryInterface(IID_IStream, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    // Three found interfaces were add-referenced.
    EXPECT_EQ(h.handler->Release(), 3u);
    // One reference of its own and three from QueryInterface made 4. These two releases go from 3
    // to 1, and the last one belongs to Handler's destructor.
    h.handler->Release();
    h.handler->Release();
}

TEST(AsyncHttpCallbackHandler, BindInfoHandsOverThePostDataAsAPost)
{
    Handler h;
    const std::string body = "<request>\xC3\xA4</request>";
    h.handler->setPostData(body.data(), body.size());
    uint32_t flags = 0;
    BINDINFO info;
    info.cbSize = sizeof(BINDINFO);
    info.dwBindVerb = 7;
    ASSERT_EQ(callbackOf(h.handler)->GetBindInfo(&flags, &info), S_OK);
    EXPECT_EQ(flags, 0x20033u);
    EXPECT_EQ(info.cbSize, sizeof(BINDINFO));
    EXPECT_EQ(info.dwBindVerb, BINDVERB_POST);
    EXPECT_EQ(info.stgmedData.tymed, TYMED_HGLOBAL);
    // The length counts bytes, not characters: 9 + 2 + 10 = 21, as the letter between the tags
    // takes two bytes in UTF-8.
    ASSERT_EQ(info.cbstgmedData, body.size());
    EXPECT_EQ(std::memcmp(globalLock(info.stgmedData.hGlobal), body.data(), body.size()), 0);
    globalUnlock(info.stgmedData.hGlobal);
    EXPECT_EQ(info.iid, IID_IUnknown);
    EXPECT_EQ(info.pUnk, callbackOf(h.handler));
    // The medium and the object hold the handler; the block stays its own.
    releaseBindInfo(&info);
    // A count of 2 right after one AddRef means that only Handler's own reference was left, so
    // releaseBindInfo gave back both that GetBindInfo had taken.
    EXPECT_EQ(h.handler->AddRef(), 2u);
    h.handler->Release();

    LPOLESTR headers = nullptr;
    ASSERT_EQ(negotiateOf(h.handler)->BeginningTransaction(u"u", u"", 0, &headers), S_OK);
    ASSERT_NE(headers, nullptr);
    EXPECT_EQ(Platform::utf16ToUtf8(headers), "Content-Type: application/xml\r\nX-Order: 1\r\n");
    // The header text is allocated for the caller, who frees it with the task allocator.
    coTaskMemFree(headers);
    EXPECT_EQ(negotiateOf(h.handler)->BeginningTransaction(u"u", u"", 0, nullptr), E_POINTER);
    EXPECT_EQ(negotiateOf(h.handler)->OnResponse(200, u"", u"", nullptr), E_POINTER);

    // After the binding stopped there is no body, and no content type.
    callbackOf(h.handler)->OnStopBinding(S_OK, nullptr);
    headers = reinterpret_cast<LPOLESTR>(1);
    ASSERT_EQ(negotiateOf(h.handler)->BeginningTransaction(u"u", u"", 0, &headers), S_OK);
    EXPECT_EQ(headers, nullptr);
}

TEST(AsyncHttpCallbackHandler, AnAnswerOverThreeNotificationsCompletesOnceWithAllItsBytes)
{
    Handler h;
    TextStream stream("<a>");
    // The size is a running total, 3, 7 and 11, while the stream goes on after the bytes already
    // read. A handler that dropped or repeated a piece would not give the 11-byte text at the end.
    EXPECT_EQ(h.data(stream, 3), S_OK);
    EXPECT_FALSE(h.result->finished) << "the answer is not complete yet";
    stream.append("4711");
    EXPECT_EQ(h.data(stream, 7), S_OK);
    stream.append("</a>");
    EXPECT_EQ(h.data(stream, 11), S_OK);
    EXPECT_FALSE(h.result->finished);
    EXPECT_EQ(callbackOf(h.handler)->OnStopBinding(S_OK, nullptr), S_OK);
    EXPECT_TRUE(h.result->finished);
    EXPECT_TRUE(h.result->successful);
    EXPECT_EQ(h.result->responseText, "<a>4711</a>");
    // A later failed stop changes nothing.
    callbackOf(h.handler)->OnStopBinding(E_ABORT, nullptr);
    EXPECT_TRUE(h.result->successful);
}

TEST(AsyncHttpCallbackHandler, FailuresGiveTheirTexts)
{
    struct Case {
        uint32_t status;
        bool stream;
        HRESULT stop;
        const char* text;
    };
    // An HTTP error status or a failed stop code is enough for the communication text, even when
    // the other of the two is good. If both are good but no data came, the text is the second one.
    for (const Case& c :
         {Case{500, true, S_OK, "SecMsg Network communication failed."},
          Case{404, true, S_OK, "SecMsg Network communication failed."},
          Case{200, true, INET_E_DOWNLOAD_FAILURE, "SecMsg Network communication failed."},
          Case{200, false, S_OK, "No data received."}}) {
        Handler h;
        LPOLESTR added = nullptr;
        negotiateOf(h.handler)->OnResponse(c.status, u"", u"", &added);
        TextStream stream("error page");
        if (c.stream) {
            h.data(stream, 10);
        } else {
            // A notification without a medium is accepted with S_OK; the lack of data shows up
            // only at the stop.
            EXPECT_EQ(callbackOf(h.handler)->OnDataAvailable(0, 10, nullptr, nullptr), S_OK);
        }
        callbackOf(h.handler)->OnStopBinding(c.stop, nullptr);
        EXPECT_TRUE(h.result->finished) << c.status;
        EXPECT_FALSE(h.result->successful) << c.status;
        EXPECT_EQ(h.result->errorText, c.text) << c.status;
        // The ten bytes of the error page must not reach the caller as a response.
        EXPECT_TRUE(h.result->responseText.empty()) << c.status;
    }
}
