#pragma once

#include "HttpClient.h"
#include "HttpMessage.h"

#include "Npapi.h"
#include "platform/WindowSystem.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ZsFakeBrowser {

// The entry points of an NPAPI library on Linux.
struct EntryPoints {
    NPError (*getEntryPoints)(NPPluginFuncs*) = nullptr;
    // The plug-in table is null where NP_GetEntryPoints fills it.
    NPError (*initialize)(NPNetscapeFuncs*, NPPluginFuncs*) = nullptr;
    NPError (*shutdown)() = nullptr;
    const char* (*getMimeDescription)() = nullptr;
    NPError (*getValue)(void*, NPPVariable, void*) = nullptr;
};

// How the browser starts a library, as the browsers of each system do.
enum class EntryOrder {
    // The scan: NP_GetMIMEDescription and NP_GetValue (name, description),
    // then NP_Initialize with both tables; NP_GetEntryPoints is not called.
    // A library without NP_GetValue is refused.
    Linux,
    // NP_GetEntryPoints, then NP_Initialize.
    Windows,
    // NP_Initialize, then NP_GetEntryPoints.
    MacOs,
};

struct BrowserOptions {
    // Major version in the high byte, minor in the low one.
    uint16_t version = 27;
    EntryOrder entryOrder = EntryOrder::Linux;
    std::string userAgent = "ZantrelFakeBrowser/1.0 (X11; Linux x86_64)";
    // Requests are sent on the window thread instead of on network
    // threads: each goes out as soon as the plug-in makes it, and pump()
    // waits for the answers once it has handled the window messages; a
    // connection closes after its answer has reached the plug-in. For
    // servers that answer, where a test measures the plug-in's own cost; a
    // silent server then blocks the browser.
    bool networkOnWindowThread = false;
    // An answer to a request without a target whose status is not one of
    // success (above 206) is no stream: the request fails as a network
    // error, as Netscape-family browsers fail it. False: every answer
    // becomes a stream, its status line first in the stream's headers.
    bool failsErrorStreams = true;
};

// A request of the plug-in, as the browser took it.
struct PluginRequest {
    enum class Kind { Get, Post };
    Kind kind = Kind::Get;
    std::string url;
    // Null: the answer goes back to the plug-in as a stream.
    std::optional<std::string> target;
    // What the plug-in handed to PostURLNotify.
    std::string buffer;
    void* notifyData = nullptr;
};

// Which of the answers handed over together opens its stream first.
enum class StreamOpening { OldestRequestFirst, NewestRequestFirst };

// A page loaded into a frame: a GET or a form POST with a target.
struct FrameLoad {
    PluginRequest request;
    PostBuffer post;
    HttpResponse response;
};

// A browser of our own that loads one NPAPI plug-in library, plays the
// page (one embed element, its window) and the user, and carries the
// plug-in's requests to local HTTP servers. Everything runs on the thread
// that made the browser, its window thread: the handlers are called there,
// and requests the plug-in makes inside a handler are queued and answered
// later by pump(), never inside the call.
class FakeBrowser {
public:
    explicit FakeBrowser(BrowserOptions options = {});
    // Destroys the instance and unloads the library.
    ~FakeBrowser();
    FakeBrowser(const FakeBrowser&) = delete;
    FakeBrowser& operator=(const FakeBrowser&) = delete;

    // dlopen and the entry points in the chosen order; the first error.
    NPError load(const std::string& libraryPath);
    // The same with entry points linked into the program.
    NPError attach(const EntryPoints& entryPoints);
    // NP_Shutdown, then dlclose; an instance still up is not called again.
    NPError unload();
    const char* mimeDescription() const;
    // What the Linux scan read through NP_GetValue (empty otherwise).
    const std::string& pluginName() const noexcept { return pluginName_; }
    const std::string& pluginDescription() const noexcept { return pluginDescription_; }

    NPNetscapeFuncs& browserFuncs() noexcept { return browserFuncs_; }
    NPPluginFuncs& pluginFuncs() noexcept { return pluginFuncs_; }

    // NPP_New for an embed element with the attributes in page order.
    NPError create(const std::string& mimeType,
                   const std::vector<std::pair<std::string, std::string>>& attributes,
                   uint16_t mode = NP_EMBED);
    // NPP_Destroy.
    NPError destroy();
    NPP instance() noexcept { return &instance_; }
    bool hasInstance() const noexcept { return created_; }

    // NPP_SetWindow with the browser's window at that size (made on the
    // first call, resized later).
    NPError setWindow(int32_t width, int32_t height);
    // NPP_SetWindow with no window.
    NPError withdrawWindow();
    // NPP_SetWindow with a record that has no window handle.
    NPError setEmptyWindow();
    Platform::WindowHandle browserWindow() const noexcept { return window_; }
    // The plug-in's child window, or null.
    Platform::WindowHandle pluginWindow() const;

    // Handles the window messages and the finished requests that are there
    // now.
    void pump();
    // Pumps until the condition holds (true) or the time is up (false).
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

    // The user: keys to the plug-in window (which gets the focus first),
    // typed text, clicks in the plug-in window's client coordinates.
    void focusPlugin();
    void pressKey(uint32_t virtualKey);
    void typeText(const std::u16string& text);
    void click(int32_t x, int32_t y);
    // A top-level window over the browser window's top-left corner.
    Platform::WindowHandle popUpOverCorner(int32_t width, int32_t height);
    void closePopUp();
    bool screenshot(const std::string& path) const;

    // How the answers of requests without a target reach the plug-in: the
    // sizes of the NPP_Write calls in turn, the last one repeated.
    void setChunkSizes(std::vector<size_t> sizes) { chunkSizes_ = std::move(sizes); }
    // The reason given to NPP_URLNotify, by request; none: done for an
    // answer, network error for none.
    void setReasonChooser(std::function<std::optional<NPReason>(const PluginRequest&)> chooser)
    {
        reasonChooser_ = std::move(chooser);
    }
    // Orders notifications: a request finished earlier waits until the
    // chooser lets it go; none: each as it finishes.
    void setNotifyOrder(std::function<bool(const PluginRequest&, size_t finishedBefore)> gate)
    {
        notifyGate_ = std::move(gate);
    }
    // Once: the next `count` answers to requests without a target wait
    // until all of them have finished, then reach the plug-in together, as
    // a browser with several requests open may hand them over. Their
    // streams open one after another in the chosen order, each after the
    // first write of those before it; then their writes alternate, and each
    // ends and is notified once its bytes are written, in opening order.
    void deliverTogether(size_t count, StreamOpening opening)
    {
        togetherCount_ = count;
        togetherOpening_ = opening;
    }

    std::vector<PluginRequest> requests() const { return requests_; }
    std::vector<FrameLoad> frameLoads() const { return frameLoads_; }
    size_t notificationsSent() const noexcept { return notifications_; }
    // NPP_Write calls made so far.
    size_t writeCalls() const noexcept { return writeCalls_; }
    // Requests sent and not yet notified (window thread).
    size_t requestsInFlight() const;

    // What the browser table's entries call.
    NPError onGetUrlNotify(NPP instance, const char* url, const char* target, void* notifyData);
    NPError onPostUrlNotify(NPP instance, const char* url, const char* target, uint32_t length,
                            const char* buffer, NPBool file, void* notifyData);
    const char* onUserAgent(NPP instance);

private:
    struct Exchange {
        PluginRequest request;
        // Its place among the requests the plug-in made.
        size_t sequence = 0;
        PostBuffer post;
        std::shared_ptr<HttpClient> client;
        // On the window thread: connected and handed over, answer not yet
        // read.
        bool started = false;
        bool finished = false;
        HttpResponse response;
    };

    // A finished request on its way to the plug-in: its stream, if the
    // answer goes in as one, and how far it is written. Not moved once the
    // stream is open (the stream points into it).
    struct Delivery {
        std::unique_ptr<Exchange> exchange;
        NPReason reason = NPRES_DONE;
        bool streamed = false;
        bool open = false;
        // The plug-in took less than it was offered.
        bool refused = false;
        std::string headers;
        NPStream stream{};
        size_t offset = 0;
        size_t turn = 0;
    };

    // What goes to the client for a request.
    struct Outgoing {
        std::string method = "GET";
        std::vector<std::string> headerLines;
        std::string body;
    };

    void makeWindow(int32_t width, int32_t height);
    static Outgoing outgoing(const Exchange& exchange);
    // Runs the job on an idle worker of the browser's network threads, or
    // on a new one.
    void submit(std::function<void()> job);
    void workerLoop();
    void startExchanges();
    // On the window thread: waits for the answers of the started requests.
    void finishStarted();
    void deliverFinished();
    void deliver(std::unique_ptr<Exchange> exchange);
    void deliverHeld();
    Delivery prepare(std::unique_ptr<Exchange> exchange) const;
    // The stream goes in when the answer is one and the plug-in takes it.
    void openStream(Delivery& delivery);
    bool hasBytesLeft(const Delivery& delivery) const;
    void writeNext(Delivery& delivery);
    // Ends the stream, if open, and notifies the request.
    void finish(Delivery& delivery);
    NPError callSetWindow(NPWindow* window);

    BrowserOptions options_;
    void* library_ = nullptr;
    EntryPoints entry_;
    NPNetscapeFuncs browserFuncs_{};
    NPPluginFuncs pluginFuncs_{};
    NPP_t instance_{};
    bool created_ = false;
    Platform::WindowHandle window_ = nullptr;
    Platform::WindowHandle popUp_ = nullptr;
    NPWindow npWindow_{};
    std::vector<std::string> mimeTypeStore_;
    std::string pluginName_;
    std::string pluginDescription_;

    std::vector<PluginRequest> requests_;
    std::deque<PluginRequest> queued_;
    mutable std::mutex exchangesMutex_;
    std::deque<std::unique_ptr<Exchange>> exchanges_;
    size_t sequence_ = 0;
    // Finished answers that wait for the others to be delivered with them
    // (window thread).
    std::vector<std::unique_ptr<Exchange>> held_;
    size_t togetherCount_ = 0;
    StreamOpening togetherOpening_ = StreamOpening::OldestRequestFirst;
    std::vector<FrameLoad> frameLoads_;
    std::vector<size_t> chunkSizes_;
    std::function<std::optional<NPReason>(const PluginRequest&)> reasonChooser_;
    std::function<bool(const PluginRequest&, size_t)> notifyGate_;
    size_t notifications_ = 0;
    size_t writeCalls_ = 0;
    size_t finishedCount_ = 0;

    std::mutex workMutex_;
    std::condition_variable workReady_;
    std::deque<std::function<void()>> work_;
    std::vector<std::thread> workers_;
    size_t idleWorkers_ = 0;
    bool stopping_ = false;
};

} // namespace ZsFakeBrowser
