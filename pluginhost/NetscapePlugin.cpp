/*
 * Turns the attributes of a page element into input parameters, starts a run when a usable window
 * arrives, and carries the run's HTTP requests through the browser. Requests get a number that
 * goes out as notification data; streams and notifications are matched to it when they come back.
 * For an XML POST the path is httpPostXml, postUrl, newStream, write, urlNotify and
 * completeXmlPost, which fills the result the worker waits for. The pending fields describe one
 * XML POST at a time, so a newer one takes the place of the older. Attributes must be copied
 * before the first window, since the run reads them.
 */
#include "NetscapePlugin.h"

#include "NpapiBrowser.h"

#include "Common/Media/Callback.h"
#include "Core/Logger.h"
#include "Core/OutputParameters.h"
#include "Core/ParameterNames.h"
#include "Core/PluginMainFactory.h"
#include "Core/PluginVersion.h"
#include "Core/StartData.h"
#include "Core/Tools.h"
#include "DrawnDialog/HostParameters.h"
#include "DrawnDialog/PluginWorkerThreadContext.h"
#include "platform/HttpMessage.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <utility>

namespace ZeroradaRudazazUdozar {

using SecurityApi::HeapObjectPtr;

namespace {

// Stands in for an empty target, so the browser loads the answer in the frame that holds the
// element.
const std::string kSelf = "_self";

} // namespace

NetscapePlugin::NetscapePlugin(NPP instance)
    : instance_(instance), inputParameters_(SecurityApi::makeHeapObject<InputParameters>())
{
}

// Releases references only; the dialog's worker is stopped by performExit, which is not called
// here.
NetscapePlugin::~NetscapePlugin()
{
    // Reverse order of the members as the run made them.
    pendingCompletion_ = GuiButtonCallbackPtr();
    pendingResult_ = nullptr;
    responseBuffer_.clear();
    dialog_ = nullptr;
    eventDispatcher_ = nullptr;
    main_ = nullptr;
    inputParameters_ = nullptr;
}

// Walks both texts until one ends or a character differs, then checks that both ended: "Width"
// against "widths" stops at i = 5, where left has ended but right has size 6, so the result is
// false.
bool NetscapePlugin::equalsIgnoreCase(const char* left, const std::string& right)
{
    size_t i = 0;
    for (; left[i] != '\0' && i < right.size(); ++i) {
        // toupper is undefined for negative values other than EOF, hence the cast to unsigned char
        // for bytes above 127.
        if (std::toupper(static_cast<unsigned char>(left[i])) !=
            std::toupper(static_cast<unsigned char>(right[i]))) {
            return false;
        }
    }
    return left[i] == '\0' && i == right.size();
}

const char* NetscapePlugin::findAttributeValue(int16_t count, char* names[], char* values[],
                                               const std::string& name)
{
    if (names == nullptr || values == nullptr) {
        return nullptr;
    }
    for (int16_t i = 0; i < count; ++i) {
        // An attribute lacking its name or value is passed over and the search goes on, so a later
        // one of the same name can still match.
        if (names[i] == nullptr || values[i] == nullptr) {
            continue;
        }
        if (equalsIgnoreCase(names[i], name)) {
            return values[i];
        }
    }
    return nullptr;
}

// Plain parameters come first because checkSize, called last, reads the return URL and target from
// them when it reports an error.
void NetscapePlugin::copyAttributes(int16_t count, char* names[], char* values[])
{
    const auto find = [&](const std::string& name) {
        return findAttributeValue(count, names, values, name);
    };
    for (const std::string_view name : kPlainParameterNames) {
        // A parameter the page does not name is not set at all, which keeps it apart from one
        // given as empty text.
        if (const char* value = find(std::string(name))) {
            inputParameters_->set(name, value);
        }
    }

    // Numbering starts at 1 and ends at the first gap: with sets 1, 2 and 4 on the page, 4 is
    // never read. A set counts only with signature, key number and key version together.
    for (long i = 1;; ++i) {
        const char* signature = find(numberedParameterName(ParamName::NewBankKeysSignature, i));
        const char* number = find(numberedParameterName(ParamName::NewBankKeysSignKeyNumber, i));
        const char* version = find(numberedParameterName(ParamName::NewBankKeysSignKeyVersion, i));
        if (signature == nullptr || number == nullptr || version == nullptr) {
            break;
        }
        const char* modulus = find(numberedParameterName(ParamName::NewBankKeysSignKeyModulus, i));
        const char* exponent =
            find(numberedParameterName(ParamName::NewBankKeysSignKeyExponent, i));
        const char* certificate =
            find(numberedParameterName(ParamName::NewBankKeysSignKeyCertificate, i));
        bool added = false;
        // A certificate wins over modulus and exponent. One of those two without the other is
        // ignored, and the set is added with neither.
        if (certificate != nullptr) {
            added =
                inputParameters_->addNewBankKeys(signature, number, version, "", "", certificate);
        } else if (modulus != nullptr && exponent != nullptr) {
            added =
                inputParameters_->addNewBankKeys(signature, number, version, modulus, exponent, "");
        } else {
            added = inputParameters_->addNewBankKeys(signature, number, version, "", "", "");
        }
        // A set that is refused ends the list too, so the sets after it are not tried.
        if (!added) {
            break;
        }
    }

    // Same numbering rule as the keys, but an empty value also ends the list.
    for (long i = 1;; ++i) {
        const char* value = find(numberedParameterName(ParamName::OrderData, i));
        if (value == nullptr || *value == '\0') {
            break;
        }
        inputParameters_->addOrderData(value);
    }

    const char* width = find("width");
    const char* height = find("height");
    // A missing attribute becomes empty text, which checkSize reads as 0 and reports.
    checkSize(width == nullptr ? std::string() : width, height == nullptr ? std::string() : height);
}

void NetscapePlugin::checkSize(const std::string& width, const std::string& height)
{
    std::string message;
    // atoi reads leading digits and ignores the rest: "300px" gives 300 and passes, while "" or
    // "abc" gives 0 and fails. With both sizes wrong only the width is reported.
    if (std::atoi(width.c_str()) < 1) {
        message = "Plugin parameter 'width': must be greater or equal 1.";
    } else if (std::atoi(height.c_str()) < 1) {
        message = "Plugin parameter 'height': must be greater or equal 1.";
    } else {
        return;
    }
    const HeapObjectPtr<OutputParameters> fresh = OutputParameters::create(
        inputParameters_->get(ParamName::AdditionalPostData), std::string(pluginTypeText()),
        std::string(kPluginVersion), std::string(pluginBuildDate()));
    const HeapObjectPtr<OutputParameters> output =
        OutputParameters::setError(*fresh, 902, message, "");
    const PostResponse response = output->buildResponse(
        inputParameters_->hasModeFlag(ModeFlag::StartResponseParamNameWithLowerCase));
    BrowserCallbacks::HttpPostParams post;
    post.target = inputParameters_->get(ParamName::ReturnTarget);
    post.url = inputParameters_->get(ParamName::ReturnURL);
    post.data = response.body;
    post.contentType = response.contentType;
    // Called directly, not through httpPostService_, because the services are made only in
    // startRun.
    httpPost(std::move(post));
    // Never reset, so each later setWindow returns an error and no run starts.
    failed_ = true;
}

NPError NetscapePlugin::setWindow(const NPWindow* window)
{
    if (failed_) {
        return NPERR_GENERIC_ERROR;
    }
    // A dispatcher marks a run that has its window: further calls only pass on the new size and do
    // not start anything.
    if (eventDispatcher_) {
        if (window == nullptr) {
            // The window goes away; the dialog and the run stay until a
            // window comes back or the element goes.
            eventDispatcher_ = nullptr;
            return NPERR_NO_ERROR;
        }
        eventDispatcher_->setWindowPos(static_cast<int32_t>(window->width),
                                       static_cast<int32_t>(window->height));
        return NPERR_NO_ERROR;
    }
    // Without a window handle there is nothing to draw in yet; success is reported and a later
    // call can still start the run.
    if (window == nullptr || window->window == nullptr) {
        return NPERR_NO_ERROR;
    }
    startRun(*window);
    return NPERR_NO_ERROR;
}

// The order matters: performExit needs the old dialog_ and main_, so it runs before they are
// overwritten, and the services must exist before the dispatcher that receives them.
void NetscapePlugin::startRun(const NPWindow& window)
{
    // A window that comes back starts a new run: the old one's worker is
    // stopped first, so it cannot go on driving a dialog nobody shows, and
    // what its requests bring back no longer reaches the new run.
    performExit();
    forgetRequests();

    httpPostXmlService_ =
        SecurityApi::makeCallback<NetscapePlugin, BrowserCallbacks::HttpPostXmlParams>(
            this, &NetscapePlugin::httpPostXml);
    httpPostService_ = SecurityApi::makeCallback<NetscapePlugin, BrowserCallbacks::HttpPostParams>(
        this, &NetscapePlugin::httpPost);
    httpGetService_ = SecurityApi::makeCallback<NetscapePlugin, BrowserCallbacks::HttpGetParams>(
        this, &NetscapePlugin::httpGet);
    nothingService_ = SecurityApi::makeCallback<NetscapePlugin, SecurityApi::NullType>(
        this, &NetscapePlugin::doNothing);

    eventDispatcher_ = PluginGui::createEventDispatcher(
        static_cast<Platform::WindowHandle>(window.window), inputParameters_, httpGetService_,
        httpPostService_, httpPostXmlService_);
    dialog_ = PluginGui::of(*eventDispatcher_);
    eventDispatcher_->setWindowPos(static_cast<int32_t>(window.width),
                                   static_cast<int32_t>(window.height));
    const auto logger = SecurityApi::makeHeapObject<Logger>();
    main_ = createPluginMain(inputParameters_, logger);
    // The window and dialog stay up without a mode object; logError then drops its texts and
    // performExit passes on a null main_.
    if (!main_) {
        return;
    }
    StartData start;
    start.dialog = dialog_;
    eventDispatcher_->getBrowserCallbacks()->fill(start);
    start.browserType = BrowserType::Netscape;
    start.userAgent = NpapiBrowser::userAgent(instance_);
    // The local reference keeps the object alive for the length of the call, even if main_ is
    // changed meanwhile.
    const HeapObjectPtr<PluginMain> main = main_;
    main->startPlugin(std::move(start));
}

// dialog_ and main_ stay set afterwards; startRun replaces them.
void NetscapePlugin::performExit()
{
    if (!dialog_) {
        return;
    }
    const HeapObjectPtr<PluginGui> dialog = dialog_;
    dialog->performExit(SecurityApi::makeHeapObject<PluginWorkerThreadContext>(
        main_, HeapObjectPtr<AbstractPluginGui>(dialog)));
}

void NetscapePlugin::logError(const std::string& text) const
{
    if (main_) {
        main_->logError(text);
    }
}

// Content-length counts the data alone. For the data "a=1" it is 3, and the blank line after it
// separates the headers from the data.
std::string NetscapePlugin::postBuffer(const std::string& data, const std::string& contentType,
                                       const std::string& additionalHeaderLine)
{
    std::string buffer = "Content-type: " + contentType + "\n";
    if (!additionalHeaderLine.empty()) {
        buffer += additionalHeaderLine + "\n";
    }
    buffer += "Content-length: " + Tools::toString(static_cast<long>(data.size())) + "\n\n";
    buffer += data;
    return buffer;
}

// lastRequestId_ is deliberately left out: if numbering began again at 1, a late notification of
// the old run could match a request of the new one.
void NetscapePlugin::forgetRequests()
{
    requests_.clear();
    pendingRequest_ = 0;
    pendingResult_ = nullptr;
    pendingCompletion_ = GuiButtonCallbackPtr();
    clearAnswer();
}

void NetscapePlugin::clearAnswer() noexcept
{
    responseBuffer_.clear();
    answerStatusFailed_ = false;
}

// The first id is 1, which leaves 0 free to mean that no request is awaited.
uintptr_t NetscapePlugin::addRequest(bool xmlPost)
{
    requests_.push_back(Request{++lastRequestId_, xmlPost});
    return lastRequestId_;
}

void NetscapePlugin::dropRequest(uintptr_t id)
{
    for (auto it = requests_.begin(); it != requests_.end(); ++it) {
        if (it->id == id) {
            requests_.erase(it);
            return;
        }
    }
}

void NetscapePlugin::httpGet(BrowserCallbacks::HttpGetParams params)
{
    if (!Platform::isCleanUrl(params.url)) {
        logError("GET of " + params.url + " not sent: the URL holds a blank or a control byte");
        return;
    }
    const std::string& target = params.target.empty() ? kSelf : params.target;
    // Recorded before the browser is called, so that a notification arriving during the call
    // already finds its request.
    const uintptr_t request = addRequest(false);
    if (NpapiBrowser::getUrlNotify(instance_, params.url.c_str(), target.c_str(),
                                   reinterpret_cast<void*>(request)) != NPERR_NO_ERROR) {
        // No notification comes for a request the browser refused.
        dropRequest(request);
    }
}

void NetscapePlugin::httpPost(BrowserCallbacks::HttpPostParams params)
{
    // The pointer passed on is never null, so a form POST always goes to a frame and cannot be
    // taken for an XML POST.
    const std::string& target = params.target.empty() ? kSelf : params.target;
    postUrl(&target, params.url, params.data, params.contentType, params.additionalHeaderLine);
}

// A POST rejected by the checks here gets no notification, so an XML POST has to be completed on
// the spot or the worker would wait for the time-out.
void NetscapePlugin::postUrl(const std::string* target, const std::string& url,
                             const std::string& data, const std::string& contentType,
                             const std::string& additionalHeaderLine)
{
    const bool toPlugin = target == nullptr;
    if (!Platform::isCleanUrl(url)) {
        logError("POST to " + url + " not sent: the URL holds a blank or a control byte");
        if (toPlugin) {
            completeXmlPost(false, "Communication error.");
        }
        return;
    }
    // Both values are pasted into the header lines of the buffer, where a line break would end the
    // line early and turn the remainder into further headers or data.
    if (Platform::breaksHttpLine(contentType) || Platform::breaksHttpLine(additionalHeaderLine)) {
        logError("POST to " + url +
                 " not sent: its content type or header line holds a line break");
        if (toPlugin) {
            completeXmlPost(false, "Communication error.");
        }
        return;
    }
    const std::string buffer = postBuffer(data, contentType, additionalHeaderLine);
    const uintptr_t request = addRequest(toPlugin);
    if (toPlugin) {
        pendingRequest_ = request;
    }
    // The size covers headers and data together, and the 0 after the buffer says that it holds the
    // content itself, not a file name.
    if (NpapiBrowser::postUrlNotify(instance_, url.c_str(), toPlugin ? nullptr : target->c_str(),
                                    static_cast<uint32_t>(buffer.size()), buffer.data(), 0,
                                    reinterpret_cast<void*>(request)) != NPERR_NO_ERROR) {
        dropRequest(request);
        // Only an XML POST that is still the awaited one is reset; a refused form POST leaves
        // another request's wait alone.
        if (pendingRequest_ == request) {
            // Left to the dialog's time-out, as without notifications.
            pendingRequest_ = 0;
        }
    }
}

void NetscapePlugin::httpPostXml(BrowserCallbacks::HttpPostXmlParams params)
{
    // Result and completion are stored before postUrl, which may complete them before it returns.
    pendingResult_ = params.result;
    pendingCompletion_ = params.callback;
    // From here the replaced request's stream and notification no longer match, even if the new
    // POST is never sent.
    pendingRequest_ = 0;
    // What the replaced request's stream brought while it was awaited is not
    // this one's: the browser may report this one done without a stream.
    clearAnswer();
    // The answer comes through this thread's message loop, after this
    // returns, so the time-out that starts first covers the whole wait; a
    // POST refused at once completes it at once.
    if (dialog_) {
        dialog_->startResponseTimeout(params.timeoutSeconds, params.callback);
    }
    postUrl(nullptr, params.url, params.data, "application/xml", params.additionalHeaderLine);
}

void NetscapePlugin::completeXmlPost(bool successful, std::string text)
{
    if (!pendingResult_) {
        return;
    }
    if (dialog_ && dialog_->hasDroppedResponseWait()) {
        // Too late: the worker has gone on with the time-out and reads the
        // result unguarded.
        return;
    }
    // The result is filled before the dialog is told, since the completed wait lets the worker
    // read it.
    pendingResult_->finished = true;
    pendingResult_->successful = successful;
    if (successful) {
        pendingResult_->responseText = std::move(text);
    } else {
        pendingResult_->errorText = std::move(text);
    }
    if (dialog_) {
        dialog_->completeResponse(pendingCompletion_);
    }
}

// The test against 0 keeps a stream without notification data from matching while nothing is
// awaited.
bool NetscapePlugin::isPendingAnswer(const NPStream* stream) const noexcept
{
    return stream != nullptr && pendingRequest_ != 0 && pendingResult_ &&
           reinterpret_cast<uintptr_t>(stream->notifyData) == pendingRequest_;
}

void NetscapePlugin::newStream(const NPStream* stream)
{
    if (!isPendingAnswer(stream)) {
        // Streams of two requests can be open at once: one that is not
        // waited for must leave the awaited answer and its status alone.
        return;
    }
    clearAnswer();
    // Without headers or a readable status the answer is not held to have failed; a 404 sets the
    // flag, and urlNotify turns it into an error.
    if (stream->headers != nullptr) {
        const std::optional<int> status = Platform::httpStatusOf(stream->headers);
        answerStatusFailed_ = status && !Platform::isSuccessfulHttpStatus(*status);
    }
}

void NetscapePlugin::write(const NPStream* stream, const char* bytes, int32_t length)
{
    // An answer can come in several pieces, which are joined in order. The length must be
    // positive, as a negative one would become a huge size_t.
    if (isPendingAnswer(stream) && bytes != nullptr && length > 0) {
        responseBuffer_.append(bytes, static_cast<size_t>(length));
    }
}

void NetscapePlugin::urlNotify(NPReason reason, void* notifyData)
{
    const auto id = reinterpret_cast<uintptr_t>(notifyData);
    const auto known = std::find_if(requests_.begin(), requests_.end(),
                                    [id](const Request& request) { return request.id == id; });
    if (known == requests_.end()) {
        // Not a request of this instance, or of a run that is over.
        return;
    }
    // Taken before pendingRequest_ is reset below, which ensures that one request completes the
    // result at most once.
    const bool completes = id == pendingRequest_;
    dropRequest(id);
    if (!pendingResult_ || !completes) {
        // A GET, a form POST or an XML POST that a newer one replaced.
        return;
    }
    pendingRequest_ = 0;
    if (reason == NPRES_DONE && answerStatusFailed_) {
        // The server's error page is no answer.
        reason = NPRES_NETWORK_ERR;
    }
    switch (reason) {
    case NPRES_DONE:
        completeXmlPost(true, std::move(responseBuffer_));
        break;
    case NPRES_NETWORK_ERR:
        completeXmlPost(false, "Communication error.");
        break;
    case NPRES_USER_BREAK:
        completeXmlPost(false, "Canceled by user.");
        break;
    default:
        completeXmlPost(false, "Unknown error occurred.");
        break;
    }
    // The text may have been moved out, which leaves the string in an unspecified state; clearing
    // makes it empty again and resets the status.
    clearAnswer();
}

} // namespace ZeroradaRudazazUdozar
