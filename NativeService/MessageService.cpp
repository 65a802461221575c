#include "MessageService.h"

#include "BrowserCommunicationException.h"

#include "Common/ByteArray.h"

#include <memory>
#include <utility>

namespace ZeroradaRudazazUdozar {

namespace {

const char* const kSource = "NativeService/MessageService";

// The member in which the browser dialog hands back the typed text, PINs
// included.
constexpr std::string_view kTypedInputMember = "editBoxText";

const Json::StreamWriterBuilder& compactWriter()
{
    static const Json::StreamWriterBuilder builder = [] {
        Json::StreamWriterBuilder b;
        b["indentation"] = "";
        b["commentStyle"] = "None";
        // Bytes of 128 and above pass unchanged; without this the writer
        // would turn them into \u escapes and mangle bytes that are not
        // UTF-8.
        b["emitUTF8"] = true;
        return b;
    }();
    return builder;
}

} // namespace

MessageService::MessageService(SecurityApi::HeapObjectPtr<BrowserIoStream> stream,
                               SecurityApi::HeapObjectPtr<SecurityApi::Logger> logger)
    : stream_(std::move(stream))
{
    setLogger(std::move(logger));
}

MessageService::~MessageService() = default;

Json::Value MessageService::receive()
{
    std::string text = readText();
    const bool typed = carriesTypedInput(text);
    traceIncoming(text, !typed);
    Json::Value value;
    const bool parsed = tryParse(text, value);
    if (typed) {
        wipeText(text);
    }
    if (!parsed) {
        throw BrowserCommunicationException("Browser communication failed. Parse error", __LINE__,
                                            kSource);
    }
    return value;
}

void MessageService::send(const Json::Value& message)
{
    sendText(serialize(message));
}

std::string MessageService::serialize(const Json::Value& value)
{
    return Json::writeString(compactWriter(), value);
}

Json::Value MessageService::parse(std::string_view text)
{
    Json::Value value;
    if (!tryParse(text, value)) {
        throw BrowserCommunicationException("Browser communication failed. Parse error", __LINE__,
                                            kSource);
    }
    return value;
}

bool MessageService::tryParse(std::string_view text, Json::Value& value)
{
    // Features::all(): comments allowed, any value at the top level.
    Json::Reader reader(Json::Features::all());
    try {
        return reader.parse(text.data(), text.data() + text.size(), value, false);
    } catch (const Json::Exception&) {
        // The reader raises instead of answering false for some texts that
        // are no use to us either, values nested too deep among them.
        value = Json::Value();
        return false;
    }
}

void MessageService::wipeText(std::string& text) noexcept
{
    SecurityApi::wipeMemory(text.data(), text.size());
}

void MessageService::wipeText(const char* begin, const char* end) noexcept
{
    SecurityApi::wipeMemory(const_cast<char*>(begin), static_cast<size_t>(end - begin));
}

bool MessageService::carriesTypedInput(std::string_view text)
{
    return text.find(kTypedInputMember) != std::string_view::npos;
}

std::string MessageService::readText()
{
    return stream_->read();
}

void MessageService::traceIncoming(const std::string& text, bool withText) const
{
    if (!getLogger()) {
        return;
    }
    std::string line = "Receiving message from browser: length=" + std::to_string(text.size());
    if (withText) {
        line += ", Message=";
        line += text;
    }
    logDebug(std::move(line));
}

void MessageService::sendText(const std::string& text)
{
    if (getLogger()) {
        logDebug("Sending message to browser: length=" + std::to_string(text.size()) +
                 ", Message=" + text);
    }
    stream_->write(text);
}

} // namespace ZeroradaRudazazUdozar
