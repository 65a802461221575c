/*
 * Plays the browser side of the plug-in interface (NPAPI) against a plug-in library, driven by a
 * test. The usual order is load() or attach(), create(), setWindow(), then pump() or pumpUntil().
 * A URL request of the plug-in waits in queued_, becomes an Exchange in exchanges_, is answered by
 * a worker thread or on the window thread, and is then passed on by deliverFinished(). The plug-in
 * is called only on the thread that drives this object; workers hand over results under
 * exchangesMutex_ and post a window message.
 */
#include "FakeBrowser.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>

namespace ZsFakeBrowser {

namespace {

constexpr char16_t kWindowClass[] = u"ZantrelFakeBrowserWindow";
// Posted to the browser window by a finished request, to wake the loop.
constexpr uint32_t kMessageRequestDone = Platform::MessageUser + 77;
constexpr int32_t kLeft = 40;
constexpr int32_t kTop = 30;

// The browser whose table the library holds; one at a time.
FakeBrowser* gBrowser = nullptr;

// The plug-in may call with no instance, for example to ask for the user agent before create();
// the current browser then answers, or null is returned when there is none.
FakeBrowser* browserOf(NPP instance)
{
    if (instance != nullptr && instance->ndata != nullptr) {
        return static_cast<FakeBrowser*>(instance->ndata);
    }
    return gBrowser;
}

NPError getUrlNotifyEntry(NPP instance, const char* url, const char* target, void* notifyData)
{
    FakeBrowser* browser = browserOf(instance);
    return browser == nullptr ? NPERR_GENERIC_ERROR
                              : browser->onGetUrlNotify(instance, url, target, notifyData);
}

NPError postUrlNotifyEntry(NPP instance, const char* url, const char* target, uint32_t length,
                           const char* buffer, NPBool file, void* notifyData)
{
    FakeBrowser* browser = browserOf(instance);
    return browser == nullptr
               ? NPERR_GENERIC_ERROR
               : browser->onPostUrlNotify(instance, url, target, length, buffer, file, notifyData);
}

const char* userAgentEntry(NPP instance)
{
    FakeBrowser* browser = browserOf(instance);
    return browser == nullptr ? nullptr : browser->onUserAgent(instance);
}

void registerClass()
{
    static const bool registered = [] {
        Platform::registerWindowClass(
            Platform::WindowClass{kWindowClass, Platform::defaultWindowProcedure, true, nullptr});
        return true;
    }();
    (void)registered;
}

} // namespace

FakeBrowser::FakeBrowser(BrowserOptions options) : options_(std::move(options))
{
    gBrowser = this;
    browserFuncs_.size = sizeof(NPNetscapeFuncs);
    browserFuncs_.version = options_.version;
    browserFuncs_.geturlnotify = &getUrlNotifyEntry;
    browserFuncs_.posturlnotify = &postUrlNotifyEntry;
    browserFuncs_.uagent = &userAgentEntry;
    pluginFuncs_.size = sizeof(NPPluginFuncs);
    instance_.ndata = this;
    registerClass();
    // Made now, hidden, so that finished requests can wake the loop before
    // the page shows the plug-in.
    window_ = Platform::createWindowEx(kWindowClass, u"Fake browser", 0, kLeft, kTop, 1, 1, nullptr,
                                       nullptr, nullptr);
}

// The plug-in goes first, while its window and the worker threads still exist. Exchanges stay in
// their list until the workers are joined, because running jobs hold raw pointers into them. The
// window goes last, since jobs post to it.
FakeBrowser::~FakeBrowser()
{
    if (created_) {
        destroy();
    }
    closePopUp();
    {
        const std::lock_guard<std::mutex> lock(exchangesMutex_);
        for (const auto& exchange : exchanges_) {
            exchange->client->cancel();
        }
    }
    {
        const std::lock_guard<std::mutex> lock(workMutex_);
        stopping_ = true;
    }
    workReady_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
    // Either may be set alone: attach() brings entry points without a library, and a library may
    // lack NP_Shutdown.
    if (library_ != nullptr || entry_.shutdown != nullptr) {
        unload();
    }
    if (window_ != nullptr) {
        Platform::destroyWindow(window_);
    }
    if (gBrowser == this) {
        gBrowser = nullptr;
    }
}

NPError FakeBrowser::load(const std::string& libraryPath)
{
    library_ = ::dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) {
        return NPERR_MODULE_LOAD_FAILED_ERROR;
    }
    EntryPoints entry;
    entry.getEntryPoints =
        reinterpret_cast<NPError (*)(NPPluginFuncs*)>(::dlsym(library_, "NP_GetEntryPoints"));
    entry.initialize = reinterpret_cast<NPError (*)(NPNetscapeFuncs*, NPPluginFuncs*)>(
        ::dlsym(library_, "NP_Initialize"));
    entry.shutdown = reinterpret_cast<NPError (*)()>(::dlsym(library_, "NP_Shutdown"));
    entry.getMimeDescription =
        reinterpret_cast<const char* (*)()>(::dlsym(library_, "NP_GetMIMEDescription"));
    entry.getValue =
        reinterpret_cast<NPError (*)(void*, NPPVariable, void*)>(::dlsym(library_, "NP_GetValue"));
    return attach(entry);
}

NPError FakeBrowser::attach(const EntryPoints& entryPoints)
{
    entry_ = entryPoints;
    if (entry_.initialize == nullptr || entry_.shutdown == nullptr) {
        return NPERR_INVALID_PLUGIN_ERROR;
    }
    if (options_.entryOrder == EntryOrder::Linux) {
        if (entry_.getMimeDescription == nullptr || entry_.getValue == nullptr) {
            return NPERR_INVALID_PLUGIN_ERROR;
        }
        // On Linux the type list, name and description are asked for before NP_Initialize, and one
        // missing answer refuses the plug-in. NP_Initialize then gets both tables in a single
        // call.
        const char* types = entry_.getMimeDescription();
        const char* name = nullptr;
        const char* description = nullptr;
        if (types == nullptr ||
            entry_.getValue(nullptr, NPPVpluginNameString, &name) != NPERR_NO_ERROR ||
            entry_.getValue(nullptr, NPPVpluginDescriptionString, &description) != NPERR_NO_ERROR ||
            name == nullptr || description == nullptr) {
            return NPERR_INVALID_PLUGIN_ERROR;
        }
        pluginName_ = name;
        pluginDescription_ = description;
        return entry_.initialize(&browserFuncs_, &pluginFuncs_);
    }
    if (entry_.getEntryPoints == nullptr) {
        return NPERR_INVALID_PLUGIN_ERROR;
    }
    NPError first = NPERR_NO_ERROR;
    // Both calls are made even if the first one fails, and the earliest error is the result.
    const auto keep = [&first](NPError error) {
        if (first == NPERR_NO_ERROR) {
            first = error;
        }
    };
    if (options_.entryOrder == EntryOrder::MacOs) {
        keep(entry_.initialize(&browserFuncs_, nullptr));
        keep(entry_.getEntryPoints(&pluginFuncs_));
    } else {
        keep(entry_.getEntryPoints(&pluginFuncs_));
        keep(entry_.initialize(&browserFuncs_, nullptr));
    }
    return first;
}

NPError FakeBrowser::unload()
{
    NPError result = NPERR_NO_ERROR;
    if (entry_.shutdown != nullptr) {
        result = entry_.shutdown();
    }
    entry_ = EntryPoints{};
    // An instance still up is forgotten: nothing of the library is called
    // after NP_Shutdown.
    created_ = false;
    // Cleared before dlclose(), so that no pointer into the unloaded code remains; a create()
    // after this finds newp null and refuses.
    pluginFuncs_ = NPPluginFuncs{};
    pluginFuncs_.size = sizeof(NPPluginFuncs);
    if (library_ != nullptr) {
        ::dlclose(library_);
        library_ = nullptr;
    }
    return result;
}

const char* FakeBrowser::mimeDescription() const
{
    return entry_.getMimeDescription == nullptr ? nullptr : entry_.getMimeDescription();
}

NPError FakeBrowser::create(const std::string& mimeType,
                            const std::vector<std::pair<std::string, std::string>>& attributes,
                            uint16_t mode)
{
    if (pluginFuncs_.newp == nullptr) {
        return NPERR_INVALID_PLUGIN_ERROR;
    }
    mimeTypeStore_.assign(1, mimeType);
    std::vector<std::string> names;
    std::vector<std::string> values;
    for (const auto& [name, value] : attributes) {
        names.push_back(name);
        values.push_back(value);
    }
    // Pointers are taken only now that both lists are full: a growing vector moves its strings,
    // and the characters of short ones move along.
    std::vector<char*> argn;
    std::vector<char*> argv;
    for (size_t i = 0; i < names.size(); ++i) {
        argn.push_back(names[i].data());
        argv.push_back(values[i].data());
    }
    instance_ = NPP_t{};
    instance_.ndata = this;
    created_ = true;
    return pluginFuncs_.newp(mimeTypeStore_[0].data(), &instance_, mode,
                             static_cast<int16_t>(argn.size()), argn.data(), argv.data(), nullptr);
}

NPError FakeBrowser::destroy()
{
    if (!created_ || pluginFuncs_.destroy == nullptr) {
        return NPERR_INVALID_INSTANCE_ERROR;
    }
    // Cleared before the call: openStream() and finish() test it, so answers that arrive later no
    // longer reach the plug-in.
    created_ = false;
    NPSavedData* saved = nullptr;
    return pluginFuncs_.destroy(&instance_, &saved);
}

NPError FakeBrowser::callSetWindow(NPWindow* window)
{
    if (pluginFuncs_.setwindow == nullptr) {
        return NPERR_INVALID_PLUGIN_ERROR;
    }
    return pluginFuncs_.setwindow(&instance_, window);
}

void FakeBrowser::makeWindow(int32_t width, int32_t height)
{
    Platform::moveWindow(window_, kLeft, kTop, width, height);
    Platform::showWindow(window_, Platform::ShowNormal);
}

NPError FakeBrowser::setWindow(int32_t width, int32_t height)
{
    makeWindow(width, height);
    npWindow_ = NPWindow{};
    npWindow_.window = window_;
    npWindow_.width = static_cast<uint32_t>(width);
    npWindow_.height = static_cast<uint32_t>(height);
    // NPRect is top, left, bottom, right, so the height comes first: 400 by 300 gives {0, 0, 300,
    // 400}.
    npWindow_.clipRect = NPRect{0, 0, static_cast<uint16_t>(height), static_cast<uint16_t>(width)};
    npWindow_.type = NPWindowTypeWindow;
    return callSetWindow(&npWindow_);
}

NPError FakeBrowser::withdrawWindow()
{
    return callSetWindow(nullptr);
}

NPError FakeBrowser::setEmptyWindow()
{
    NPWindow empty{};
    empty.width = 100;
    empty.height = 100;
    return callSetWindow(&empty);
}

// Looks among the calling thread's windows for a child of the browser window, so call it on the
// thread where the plug-in made its window. Each match overwrites the last, so the last one listed
// wins; null means there is none.
Platform::WindowHandle FakeBrowser::pluginWindow() const
{
    Platform::WindowHandle found = nullptr;
    Platform::enumThreadWindows(Platform::currentThreadId(), [&](Platform::WindowHandle window) {
        if (Platform::getParent(window) == window_) {
            found = window;
        }
        return true;
    });
    return found;
}

// Only notes the request and, with networkOnWindowThread, sends it; the plug-in hears of the
// result later from pump(), not inside this call. No target means that the answer goes to the
// plug-in as a stream, while a target makes it a frame load.
NPError FakeBrowser::onGetUrlNotify(NPP /*instance*/, const char* url, const char* target,
                                    void* notifyData)
{
    PluginRequest request;
    request.kind = PluginRequest::Kind::Get;
    request.url = url == nullptr ? "" : url;
    if (target != nullptr) {
        request.target = target;
    }
    request.notifyData = notifyData;
    requests_.push_back(request);
    queued_.push_back(std::move(request));
    if (options_.networkOnWindowThread) {
        startExchanges();
    }
    return NPERR_NO_ERROR;
}

NPError FakeBrowser::onPostUrlNotify(NPP /*instance*/, const char* url, const char* target,
                                     uint32_t length, const char* buffer, NPBool file,
                                     void* notifyData)
{
    if (file != 0 || (buffer == nullptr && length > 0)) {
        return NPERR_GENERIC_ERROR;
    }
    PluginRequest request;
    request.kind = PluginRequest::Kind::Post;
    request.url = url == nullptr ? "" : url;
    if (target != nullptr) {
        request.target = target;
    }
    // Copied by length, since posted data may hold zero bytes. Head and body are still together
    // here and are split by startExchanges().
    request.buffer.assign(buffer == nullptr ? "" : buffer, length);
    request.notifyData = notifyData;
    requests_.push_back(request);
    queued_.push_back(std::move(request));
    if (options_.networkOnWindowThread) {
        startExchanges();
    }
    return NPERR_NO_ERROR;
}

const char* FakeBrowser::onUserAgent(NPP /*instance*/)
{
    return options_.userAgent.c_str();
}

// A request passes from queued_ to exchanges_ and perhaps to held_. One being delivered has left
// all three, so it no longer counts while its stream and notification run.
size_t FakeBrowser::requestsInFlight() const
{
    const std::lock_guard<std::mutex> lock(exchangesMutex_);
    return queued_.size() + exchanges_.size() + held_.size();
}

FakeBrowser::Outgoing FakeBrowser::outgoing(const Exchange& exchange)
{
    Outgoing out;
    if (exchange.request.kind != PluginRequest::Kind::Post) {
        return out;
    }
    out.method = "POST";
    const std::string& head = exchange.post.headerLines;
    size_t pos = 0;
    while (pos < head.size()) {
        const size_t end = head.find('\n', pos);
        std::string line = head.substr(pos, end - pos);
        pos = end == std::string::npos ? head.size() : end + 1;
        // Only this copy is lowered for the comparison; the line goes out as the plug-in wrote it.
        // A head of Content-Type and Content-Length leaves just the first line.
        std::string name = line.substr(0, line.find(':'));
        for (char& c : name) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        // The client counts the body itself.
        if (name != "content-length") {
            out.headerLines.push_back(std::move(line));
        }
    }
    out.body = exchange.post.data;
    return out;
}

void FakeBrowser::startExchanges()
{
    while (!queued_.empty()) {
        auto exchange = std::make_unique<Exchange>();
        exchange->request = std::move(queued_.front());
        exchange->sequence = sequence_++;
        queued_.pop_front();
        exchange->client = std::make_shared<HttpClient>();
        Exchange* raw = exchange.get();
        std::optional<PostBuffer> post;
        if (raw->request.kind == PluginRequest::Kind::Post) {
            post = parsePostBuffer(raw->request.buffer);
        }
        const std::optional<HttpUrl> url = parseUrl(raw->request.url);
        const bool sendable =
            url && (raw->request.kind == PluginRequest::Kind::Get || post.has_value());
        if (post) {
            raw->post = std::move(*post);
        }
        {
            const std::lock_guard<std::mutex> lock(exchangesMutex_);
            exchanges_.push_back(std::move(exchange));
        }
        // A bad URL or post buffer is finished without being sent, so it still goes through
        // deliverFinished() and the plug-in is notified.
        if (!sendable) {
            const std::lock_guard<std::mutex> lock(exchangesMutex_);
            raw->finished = true;
            continue;
        }
        Outgoing out = outgoing(*raw);
        if (options_.networkOnWindowThread) {
            // Out on the wire now, while the page goes on; pump() waits for
            // the answer once the window messages are handled.
            raw->started =
                raw->client->start(out.method, *url, out.headerLines, out.body, options_.userAgent);
            // finishStarted() waits only for started exchanges, so one that failed to start must
            // be marked here or it would stay in the list.
            if (!raw->started) {
                const std::lock_guard<std::mutex> lock(exchangesMutex_);
                raw->finished = true;
            }
            continue;
        }
        const Platform::WindowHandle window = window_;
        // The job has its own copies of the URL, head lines and body. raw is good until finished
        // is set, as deliverFinished() removes only finished exchanges; after that the job touches
        // just the window handle.
        auto send = [this, raw, url = *url, out = std::move(out), window,
                     agent = options_.userAgent] {
            HttpResponse response =
                raw->client->send(out.method, url, out.headerLines, out.body, agent);
            {
                const std::lock_guard<std::mutex> lock(exchangesMutex_);
                raw->response = std::move(response);
                raw->finished = true;
            }
            Platform::postMessage(window, kMessageRequestDone, 0, 0);
        };
        submit(std::move(send));
    }
}

// Waits for the started exchanges one after another, in list order, and blocks the window thread
// meanwhile. The lock is not held during the wait, and the search begins anew after each answer.
void FakeBrowser::finishStarted()
{
    for (;;) {
        Exchange* next = nullptr;
        {
            const std::lock_guard<std::mutex> lock(exchangesMutex_);
            for (const auto& exchange : exchanges_) {
                if (exchange->started && !exchange->finished) {
                    next = exchange.get();
                    break;
                }
            }
        }
        if (next == nullptr) {
            return;
        }
        // Only this thread removes exchanges, so next stays valid unlocked.
        // The connection closes with the exchange, after its delivery.
        HttpResponse response = awaitAnswer(*next->client);
        const std::lock_guard<std::mutex> lock(exchangesMutex_);
        next->response = std::move(response);
        next->finished = true;
    }
}

// Takes one finished exchange at a time and delivers it with the lock released, because the
// plug-in may request another URL from its callback and startExchanges() takes the same lock. The
// search then starts over, since the gate may answer differently with the new count.
void FakeBrowser::deliverFinished()
{
    for (;;) {
        std::unique_ptr<Exchange> next;
        {
            const std::lock_guard<std::mutex> lock(exchangesMutex_);
            for (auto it = exchanges_.begin(); it != exchanges_.end(); ++it) {
                // The gate runs under the lock, so it must not call requestsInFlight(). An
                // exchange it holds back stays in the list, and later ones may pass it.
                if ((*it)->finished &&
                    (!notifyGate_ || notifyGate_((*it)->request, finishedCount_))) {
                    next = std::move(*it);
                    exchanges_.erase(it);
                    break;
                }
            }
        }
        if (!next) {
            return;
        }
        ++finishedCount_;
        // With togetherCount_ 2, the first answer waits in held_ and the second sets off
        // deliverHeld(). Frame loads are not held.
        if (togetherCount_ > 0 && !next->request.target) {
            held_.push_back(std::move(next));
            if (held_.size() == togetherCount_) {
                deliverHeld();
            }
            continue;
        }
        deliver(std::move(next));
    }
}

FakeBrowser::Delivery FakeBrowser::prepare(std::unique_ptr<Exchange> exchange) const
{
    Delivery delivery;
    const PluginRequest& request = exchange->request;
    const HttpResponse& response = exchange->response;
    // Statuses outside 200 to 206 count as errors, redirects included. For a request without a
    // target, failsErrorStreams gives a 404 no stream and the reason NPRES_NETWORK_ERR; otherwise
    // the error page is streamed and the reason is NPRES_DONE.
    const bool errorStatus = response.status < 200 || response.status > 206;
    delivery.streamed =
        response.answered && !request.target && !(options_.failsErrorStreams && errorStatus);
    delivery.reason =
        response.answered && (request.target || delivery.streamed) ? NPRES_DONE : NPRES_NETWORK_ERR;
    if (reasonChooser_) {
        if (const std::optional<NPReason> chosen = reasonChooser_(request)) {
            delivery.reason = *chosen;
        }
    }
    delivery.exchange = std::move(exchange);
    return delivery;
}

void FakeBrowser::openStream(Delivery& delivery)
{
    if (!delivery.streamed || !created_ || pluginFuncs_.newstream == nullptr) {
        return;
    }
    const PluginRequest& request = delivery.exchange->request;
    const HttpResponse& response = delivery.exchange->response;
    // The answer as a stream into the plug-in, its head as the browser
    // keeps it: the status line, then the header lines.
    delivery.headers = response.message.startLine + "\n";
    for (const auto& [name, value] : response.message.headers) {
        delivery.headers += name + ": " + value + "\n";
    }
    // The plug-in gets the address of this stream, whose url and headers point into the delivery
    // and its exchange, so the Delivery must not move until finish().
    delivery.stream = NPStream{};
    delivery.stream.url = request.url.c_str();
    delivery.stream.end = static_cast<uint32_t>(response.message.body.size());
    delivery.stream.notifyData = request.notifyData;
    delivery.stream.headers = delivery.headers.c_str();
    char type[] = "application/xml";
    uint16_t streamType = NP_NORMAL;
    // If the plug-in refuses, open stays false: no writes and no destroystream follow, but
    // finish() still notifies.
    delivery.open = pluginFuncs_.newstream(&instance_, type, &delivery.stream, 0, &streamType) ==
                    NPERR_NO_ERROR;
}

bool FakeBrowser::hasBytesLeft(const Delivery& delivery) const
{
    return delivery.open && !delivery.refused &&
           delivery.offset < delivery.exchange->response.message.body.size();
}

void FakeBrowser::writeNext(Delivery& delivery)
{
    if (!hasBytesLeft(delivery)) {
        return;
    }
    const std::string& body = delivery.exchange->response.message.body;
    size_t size = body.size() - delivery.offset;
    if (!chunkSizes_.empty()) {
        // The last size repeats: sizes 10 and 100 cut a body of 250 into 10, 100, 100 and 40.
        size = std::min(size, chunkSizes_[std::min(delivery.turn, chunkSizes_.size() - 1)]);
    }
    ++delivery.turn;
    if (pluginFuncs_.writeready != nullptr) {
        const int32_t ready = pluginFuncs_.writeready(&instance_, &delivery.stream);
        // At least one byte is offered even when the plug-in reports 0 or less, so the delivery
        // cannot stall here.
        size = std::min(size, static_cast<size_t>(std::max<int32_t>(ready, 1)));
    }
    std::string piece = body.substr(delivery.offset, size);
    ++writeCalls_;
    const int32_t taken =
        pluginFuncs_.write(&instance_, &delivery.stream, static_cast<int32_t>(delivery.offset),
                           static_cast<int32_t>(piece.size()), piece.data());
    // Zero or a negative count ends the writing, though finish() still closes the stream. A
    // partial count is fine: after 30 of the first 100 bytes the next write starts at 30.
    if (taken <= 0) {
        delivery.refused = true;
        return;
    }
    delivery.offset += static_cast<size_t>(taken);
}

void FakeBrowser::finish(Delivery& delivery)
{
    const Exchange& exchange = *delivery.exchange;
    if (exchange.request.target) {
        frameLoads_.push_back(FrameLoad{exchange.request, exchange.post, exchange.response});
    }
    // The stream is closed before the notification. The notification also goes out for failures
    // and frame loads, but not after destroy().
    if (delivery.open && pluginFuncs_.destroystream != nullptr) {
        pluginFuncs_.destroystream(&instance_, &delivery.stream, delivery.reason);
    }
    if (created_ && pluginFuncs_.urlnotify != nullptr) {
        ++notifications_;
        pluginFuncs_.urlnotify(&instance_, exchange.request.url.c_str(), delivery.reason,
                               exchange.request.notifyData);
    }
}

void FakeBrowser::deliver(std::unique_ptr<Exchange> exchange)
{
    Delivery delivery = prepare(std::move(exchange));
    openStream(delivery);
    while (hasBytesLeft(delivery)) {
        writeNext(delivery);
    }
    finish(delivery);
}

void FakeBrowser::deliverHeld()
{
    std::vector<std::unique_ptr<Exchange>> held;
    // Emptied and reset before the plug-in is called, so requests it makes meanwhile are not
    // gathered again.
    held.swap(held_);
    togetherCount_ = 0;
    std::sort(held.begin(), held.end(), [this](const auto& left, const auto& right) {
        return togetherOpening_ == StreamOpening::OldestRequestFirst
                   ? left->sequence < right->sequence
                   : left->sequence > right->sequence;
    });
    // Filled completely before a stream is opened, since the plug-in is given addresses inside
    // these elements.
    std::vector<Delivery> deliveries;
    deliveries.reserve(held.size());
    for (std::unique_ptr<Exchange>& exchange : held) {
        deliveries.push_back(prepare(std::move(exchange)));
    }
    // Opens each stream and writes its first piece before any of them is finished, so that the
    // plug-in has them open at the same time.
    for (Delivery& delivery : deliveries) {
        openStream(delivery);
        writeNext(delivery);
    }
    std::vector<bool> finished(deliveries.size(), false);
    // One piece for each stream per round. With one and two pieces left, round one writes to both,
    // round two finishes the first and writes to the second, round three finishes the second and
    // ends the loop.
    for (bool open = true; open;) {
        open = false;
        for (size_t i = 0; i < deliveries.size(); ++i) {
            if (finished[i]) {
                continue;
            }
            if (hasBytesLeft(deliveries[i])) {
                writeNext(deliveries[i]);
                open = true;
            } else {
                finish(deliveries[i]);
                finished[i] = true;
            }
        }
    }
}

void FakeBrowser::submit(std::function<void()> job)
{
    {
        const std::lock_guard<std::mutex> lock(workMutex_);
        work_.push_back(std::move(job));
        // idleWorkers_ is lowered here and not when the worker wakes, so two quick jobs cannot
        // both count on the same idle thread.
        if (idleWorkers_ == 0) {
            // Every request in flight has a worker: a silent server holds
            // one without holding up the others.
            workers_.emplace_back([this] { workerLoop(); });
        } else {
            --idleWorkers_;
        }
    }
    workReady_.notify_one();
}

void FakeBrowser::workerLoop()
{
    std::unique_lock<std::mutex> lock(workMutex_);
    for (;;) {
        workReady_.wait(lock, [this] { return stopping_ || !work_.empty(); });
        // Empty here means stopping_; jobs still queued are run first.
        if (work_.empty()) {
            return;
        }
        std::function<void()> job = std::move(work_.front());
        work_.pop_front();
        // A job may block on the network, so the lock is released for it.
        lock.unlock();
        job();
        lock.lock();
        ++idleWorkers_;
    }
}

// Does one round of the browser's loop: sends requests, handles the waiting window messages, then
// delivers finished answers. Requests are started after each message and again at the end, because
// the plug-in may make new ones in any of its callbacks.
void FakeBrowser::pump()
{
    startExchanges();
    Platform::WindowMessage message;
    while (Platform::peekMessage(message, true)) {
        Platform::translateMessage(message);
        Platform::dispatchMessage(message);
        startExchanges();
    }
    if (options_.networkOnWindowThread) {
        finishStarted();
    }
    deliverFinished();
    startExchanges();
}

// pump() and done() run at least once, even with a timeout of 0, and a condition met in the last
// round counts as success.
bool FakeBrowser::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        pump();
        if (done()) {
            return true;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            return false;
        }
        // Each wait is capped at 50 ms, so done() is asked again without a message: 120 ms left
        // waits 50, 30 ms left waits 30.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        // Woken by a message: input, a timer, a task of the plug-in's
        // worker or a finished request.
        Platform::waitMessage(static_cast<uint32_t>(std::min<int64_t>(left.count(), 50)));
    }
}

void FakeBrowser::focusPlugin()
{
    if (const Platform::WindowHandle plugin = pluginWindow()) {
        Platform::setFocus(plugin);
    }
}

void FakeBrowser::pressKey(uint32_t virtualKey)
{
    focusPlugin();
    Platform::inputKey(virtualKey, true);
    Platform::inputKey(virtualKey, false);
    pump();
}

void FakeBrowser::typeText(const std::u16string& text)
{
    focusPlugin();
    Platform::inputText(text);
    pump();
}

// Takes a point in the plug-in window's client area and turns it into screen coordinates for the
// input calls. Does nothing, not even pump(), without a plug-in window.
void FakeBrowser::click(int32_t x, int32_t y)
{
    const Platform::WindowHandle plugin = pluginWindow();
    if (plugin == nullptr) {
        return;
    }
    Platform::DevicePoint point{x, y};
    Platform::clientToScreen(plugin, point);
    Platform::inputMouse(Platform::MouseAction::Move, point.x, point.y);
    Platform::inputMouse(Platform::MouseAction::LeftDown, point.x, point.y);
    Platform::inputMouse(Platform::MouseAction::LeftUp, point.x, point.y);
    pump();
}

Platform::WindowHandle FakeBrowser::popUpOverCorner(int32_t width, int32_t height)
{
    closePopUp();
    // Centred on the browser window's corner at 40, 30: a pop-up of 200 by 100 starts at -60, -20
    // and covers the window's first 100 by 50 pixels.
    popUp_ = Platform::createWindowEx(kWindowClass, u"Pop-up", Platform::WindowStylePopup,
                                      kLeft - width / 2, kTop - height / 2, width, height, nullptr,
                                      nullptr, nullptr);
    Platform::showWindow(popUp_, Platform::ShowNormal);
    Platform::bringWindowToTop(popUp_);
    pump();
    return popUp_;
}

void FakeBrowser::closePopUp()
{
    if (popUp_ != nullptr) {
        Platform::destroyWindow(popUp_);
        popUp_ = nullptr;
    }
}

bool FakeBrowser::screenshot(const std::string& path) const
{
    return Platform::saveWindowScreenshot(window_, path);
}

} // namespace ZsFakeBrowser
