/*
 * Drives one plug-in run from JSON events: a single loop receives a message, picks a handler by
 * event name and running state, and checks for a stop before it waits again. A start event builds
 * the parameters and the dialog, then obtains a mode object and hands it the dialog and the HTTP
 * callbacks. Once that has succeeded the running flag is set, which therefore implies that dialog
 * and mode object exist, and events without a handler of their own go to the dialog. An exception
 * that leaves a handler ends the loop, after which the references to the run are dropped.
 */
#include "NativeServiceMain.h"

#include "EventMessage.h"

#include "Common/Exceptions/BaseException.h"
#include "Common/Media/Callback.h"
#include "Common/Threads/MutexLock.h"
#include "Core/ParameterNames.h"
#include "Core/PluginMainFactory.h"
#include "Core/PluginVersion.h"
#include "Core/StartData.h"
#include "Core/UnservedModeMain.h"

#include <exception>
#include <utility>

namespace ZeroradaRudazazUdozar {

namespace {

// Maps only A to Z, so the result does not depend on the locale and the bytes of multi-byte
// characters pass unchanged.
std::string lowerCase(std::string_view name)
{
    std::string lower(name);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

// A member of "inputParameters" as text: missing and null read as empty.
std::string parameterText(const Json::Value& inputParameters, std::string_view name)
{
    // The lookup on a const value adds no member and yields null for a missing one. Further down,
    // asString turns numbers and booleans into text but throws for an object or array, which ends
    // the run loop.
    const Json::Value& value = inputParameters[lowerCase(name)];
    return value.isNull() ? std::string() : value.asString();
}

// Holds an incoming message and wipes the text typed into the dialog when
// the message goes, also when its handling fails.
struct TypedInputWiper {
    explicit TypedInputWiper(Json::Value message) : value(std::move(message)) {}
    ~TypedInputWiper() { wipeTypedInput(value); }
    // Not copyable, so no second wiper can come to hold its own copy of the typed text.
    TypedInputWiper(const TypedInputWiper&) = delete;
    TypedInputWiper& operator=(const TypedInputWiper&) = delete;

    Json::Value value;
};

// Names the n-th member of a repeated group by appending the number without padding: "Key" with n
// = 2 gives "Key2", which parameterText then puts in lower case.
std::string numbered(std::string_view name, int32_t n)
{
    return std::string(name) + std::to_string(n);
}

} // namespace

// The message service takes its own reference to the logger in the initializer list; the move into
// the base class has to stay last, in the body.
NativeServiceMain::NativeServiceMain(SecurityApi::HeapObjectPtr<BrowserIoStream> stream,
                                     SecurityApi::HeapObjectPtr<Logger> logger,
                                     std::span<const ModeRow> modes)
    : messageService_(
          SecurityApi::makeHeapObject<ChunkedMessageService>(std::move(stream), logger)),
      monitor_(SecurityApi::Mutex::create()), modes_(modes)
{
    setLogger(std::move(logger));
}

NativeServiceMain::~NativeServiceMain() = default;

void NativeServiceMain::run()
{
    try {
        while (!isStopRequested()) {
            // False means that a deadline passed without a message. Expiring clears that deadline
            // before it runs the waiting step, so the next pass does not expire the same request
            // again. Without a deadline this returns true at once and the waiting is left to
            // receive.
            if (!waitForNextMessage()) {
                expireHttpPostXml();
                continue;
            }
            // Lives for one pass of the loop, so the typed text is wiped before the next message
            // is read. Handlers get references into this message and must not keep them.
            TypedInputWiper message(messageService_->receive());
            handleMessage(message.value);
        }
    } catch (const SecurityApi::BaseException& e) {
        if (const auto logger = getLogger()) {
            logger->logErrorException("", e);
        }
    } catch (const std::exception& e) {
        // A JSON value of the wrong type, for instance an object where a
        // text belongs: the run cannot go on, but the program ends normally.
        logError(std::string("Exception: ") + e.what());
    } catch (...) {
        logError("Unknown exception");
    }
    // Reached after a stop and after a caught failure alike, since the catch blocks neither return
    // nor rethrow.
    logInfo("Stopping Zantrel-Sign service");
    cleanup();
}

// A name whose state condition fails falls through to the later branches. A second "startPlugin"
// during a run thus reaches the dialog as an ordinary event, while "stopPlugin" before a start
// matches nothing and is dropped.
void NativeServiceMain::handleMessage(const Json::Value& message)
{
    const Json::Value& nameValue = message["eventName"];
    const std::string name = nameValue.isNull() ? std::string() : nameValue.asString();
    const Json::Value& eventData = message["eventData"];
    // Traces the name only, because the event data can hold text typed into the dialog.
    logInfo("Receiving event '" + name + "'");

    if (name == "startPlugin" && !running_) {
        handleStartPlugin(eventData);
    } else if (name == "stopPlugin" && running_) {
        handleStopPlugin();
    } else if (name == "getNativeHostInfo") {
        sendNativeHostInfo();
    } else if (name == "receiveHttpPostXmlResponse" && running_) {
        handleHttpPostXmlResponse(eventData);
    } else if (running_) {
        // The dialog is kept alive for the event even when a step ends the
        // run's last reference to it.
        const SecurityApi::HeapObjectPtr<BrowserGui> gui = gui_;
        gui->handleEvent(name, eventData, message["guiStatus"]);
    }
}

void NativeServiceMain::sendEvent(const std::string& name, Json::Value data)
{
    messageService_->send(makeEventMessage(name, std::move(data)));
}

// Holds monitor_ for the whole start, including the call into the mode object. running_ is set
// last, so an exception or an early return on the way leaves it false.
void NativeServiceMain::handleStartPlugin(const Json::Value& eventData)
{
    const SecurityApi::MutexLock lock(monitor_);
    const Json::Value& inputParameters = eventData["inputParameters"];
    const Json::Value& userAgent = eventData["userAgent"];
    const Json::Value& extension = eventData["extension"];

    const SecurityApi::HeapObjectPtr<InputParameters> parameters =
        readInputParameters(inputParameters);
    gui_ = SecurityApi::makeHeapObject<BrowserGui>(messageService_, parameters);

    StartData start;
    start.httpGet = SecurityApi::makeCallback<NativeServiceMain, BrowserCallbacks::HttpGetParams>(
        this, &NativeServiceMain::httpGet);
    start.httpPost = SecurityApi::makeCallback<NativeServiceMain, BrowserCallbacks::HttpPostParams>(
        this, &NativeServiceMain::httpPost);
    start.httpPostXml =
        SecurityApi::makeCallback<NativeServiceMain, BrowserCallbacks::HttpPostXmlParams>(
            this, &NativeServiceMain::httpPostXml);

    pluginMain_ = createPluginMain(parameters, getLogger(), modes_);
    if (!pluginMain_) {
        // A type this program knows but a mode it does not carry still ends
        // the run with an answer, so the page does not wait for one.
        pluginMain_ = UnservedModeMain::createFor(parameters, getLogger(), modes_);
    }
    // gui_ stays set on this path, but with running_ false no event reaches it, and the next start
    // replaces it.
    if (!pluginMain_) {
        // No plug-in type of this program: the service stays idle and a
        // later "startPlugin" is handled afresh.
        return;
    }
    start.dialog = gui_;
    start.browserType = BrowserType::NativeMessaging;
    start.userAgent = userAgent.isNull() ? std::string() : userAgent.asString();
    // The local reference keeps the mode object alive through the call even if pluginMain_ is
    // reset meanwhile. All fields of start must be filled by now, since the struct is moved away.
    const SecurityApi::HeapObjectPtr<PluginMain> main = pluginMain_;
    main->startPlugin(std::move(start));

    if (!extension.isNull()) {
        const Json::Value& version = extension["version"];
        if (!version.isNull()) {
            logInfo("Extension version: " + version.asString());
        }
    }
    running_ = true;
}

SecurityApi::HeapObjectPtr<InputParameters>
NativeServiceMain::readInputParameters(const Json::Value& inputParameters)
{
    auto parameters = SecurityApi::makeHeapObject<InputParameters>();
    for (const std::string_view name : kPlainParameterNames) {
        std::string value = parameterText(inputParameters, name);
        // Missing, null and empty parameters are all left unset, so the three cases give the same
        // result.
        if (!value.empty()) {
            parameters->set(name, std::move(value));
        }
    }

    // Reads the key groups from 1 upwards and ends at the first one lacking signature, number or
    // version: with groups 1 and 3 given, 3 is never read.
    for (int32_t n = 1;; ++n) {
        std::string signature =
            parameterText(inputParameters, numbered(ParamName::NewBankKeysSignature, n));
        std::string number =
            parameterText(inputParameters, numbered(ParamName::NewBankKeysSignKeyNumber, n));
        std::string version =
            parameterText(inputParameters, numbered(ParamName::NewBankKeysSignKeyVersion, n));
        std::string modulus =
            parameterText(inputParameters, numbered(ParamName::NewBankKeysSignKeyModulus, n));
        std::string exponent =
            parameterText(inputParameters, numbered(ParamName::NewBankKeysSignKeyExponent, n));
        std::string certificate =
            parameterText(inputParameters, numbered(ParamName::NewBankKeysSignKeyCertificate, n));
        if (signature.empty() || number.empty() || version.empty()) {
            break;
        }
        // A key travels either as a certificate or as modulus and exponent,
        // never as both and never as half a pair.
        if (!certificate.empty()) {
            modulus.clear();
            exponent.clear();
        } else if (modulus.empty() || exponent.empty()) {
            modulus.clear();
            exponent.clear();
        }
        // A group whose modulus and exponent were cleared for being incomplete is still passed on,
        // with these fields empty. A refusal ends the reading of keys but not the start.
        if (!parameters->addNewBankKeys(std::move(signature), std::move(number), std::move(version),
                                        std::move(modulus), std::move(exponent),
                                        std::move(certificate))) {
            break;
        }
    }

    // Order data follows the same gap rule: with 1, 2 and 4 given, two entries are added and 4 is
    // ignored.
    for (int32_t n = 1;; ++n) {
        std::string orderData = parameterText(inputParameters, numbered(ParamName::OrderData, n));
        if (orderData.empty()) {
            break;
        }
        parameters->addOrderData(std::move(orderData));
    }
    return parameters;
}

// Aborts the mode object and then sets the flag, which the loop sees on its next check. The
// references themselves stay until cleanup.
void NativeServiceMain::handleStopPlugin()
{
    const SecurityApi::MutexLock lock(monitor_);
    if (pluginMain_) {
        pluginMain_->abort();
    }
    stopRequested_ = true;
}

// Uses only the message service made in the constructor, so it needs neither a dialog nor a mode
// object.
void NativeServiceMain::sendNativeHostInfo()
{
    const SecurityApi::MutexLock lock(monitor_);
    Json::Value data(Json::objectValue);
    data["version"] = std::string(kPluginVersion);
    sendEvent("nativeHostInfo", std::move(data));
}

bool NativeServiceMain::isStopRequested()
{
    const SecurityApi::MutexLock lock(monitor_);
    return stopRequested_;
}

// Drops this object's references only; the mode object and the dialog live on while another holder
// has one.
void NativeServiceMain::cleanup()
{
    const SecurityApi::MutexLock lock(monitor_);
    pluginMain_ = nullptr;
    gui_ = nullptr;
}

} // namespace ZeroradaRudazazUdozar
