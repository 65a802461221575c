#include "MessageService.h"

#include "BrowserCommunicationException.h"
#include "ChunkEnvelope.h"
#include "CompactJsonWriter.h"
#include "SurrogateEscapes.h"

#include "Common/Exceptions/Raise.h"
#include "Common/Values/ByteArray.h"
#include "Core/Logger.h"
#include "Core/TraceMasking.h"

#include <algorithm>
#include <string>
#include <utility>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"NativeService/MessageService"};

// The member in which the browser dialog hands back the typed text, PINs
// included.
constexpr std::string_view kTypedInputMember = "editBoxText";

// Reads a JSON text with comments and any value at the top level. The
// reader raises instead of answering false for some texts that are no use
// to us either, values nested too deep among them.
bool readValue(std::string_view text, Json::Value& value)
{
    Json::Reader reader(Json::Features::all());
    try {
        return reader.parse(text.data(), text.data() + text.size(), value, false);
    } catch (const Json::Exception&) {
        value = Json::Value();
        return false;
    }
}

// The value of a member that the trace hides, written in its place: its
// length as the host takes it (a text by its bytes, any other value by its
// compact text), never its content. The page's post data may carry session
// tokens.
bool writeHiddenMember(std::string_view name, const Json::Value& value, std::string& out)
{
    if (!isHiddenMemberInTrace(name)) {
        return false;
    }
    const char* begin = nullptr;
    const char* end = nullptr;
    const size_t length = value.isString() && value.getString(&begin, &end)
                              ? static_cast<size_t>(end - begin)
                              : CompactJsonWriter::write(value).size();
    out += '"';
    out += hiddenTraceText(length);
    out += '"';
    return true;
}

// A chunk as its trace line shows it: the piece by its length alone.
std::string tracedChunk(int32_t number, bool last, size_t pieceLength)
{
    std::string frame;
    ChunkEnvelope::writeFrame(frame, hiddenTraceText(pieceLength), last, number);
    return frame;
}

} // namespace

MessageService::MessageService(SecurityApi::HeapObjectPtr<BrowserIoStream> stream,
                               SecurityApi::HeapObjectPtr<SecurityApi::Logger> logger)
    : stream_(std::move(stream))
{
    setLogger(std::move(logger));
}

MessageService::~MessageService() = default;

bool MessageService::waitForInput(int32_t timeoutMilliseconds)
{
    return stream_->waitForInput(timeoutMilliseconds);
}

Json::Value MessageService::receive()
{
    std::string text = readText();
    Json::Value value;
    const bool parsed = tryParse(text, value);
    const bool typed = carriesTypedInput(text) || (parsed && carriesTypedInputMember(value));
    traceIncoming(text.size(), parsed && !typed ? &value : nullptr);
    if (typed) {
        wipeText(text);
    }
    if (!parsed) {
        SecurityApi::raise<BrowserCommunicationException>(
            kSource, "Browser communication failed. Parse error");
    }
    return value;
}

void MessageService::send(const Json::Value& message)
{
    sendText(serialize(message));
}

void MessageService::sendMasked(const Json::Value& message, const Json::Value& traced)
{
    sendText(serialize(message), serialize(traced));
}

std::string MessageService::serialize(const Json::Value& value)
{
    return CompactJsonWriter::write(value);
}

Json::Value MessageService::parse(std::string_view text)
{
    Json::Value value;
    if (!tryParse(text, value)) {
        SecurityApi::raise<BrowserCommunicationException>(
            kSource, "Browser communication failed. Parse error");
    }
    return value;
}

bool MessageService::tryParse(std::string_view text, Json::Value& value)
{
    size_t at = SurrogateEscapes::findUnpaired(text, 0);
    if (at == std::string_view::npos) {
        return readValue(text, value);
    }
    // The browser escapes a surrogate without its partner, which the reader
    // would refuse or turn into bytes that are no UTF-8: it becomes U+FFFD,
    // as everywhere else in the system. The copy may hold typed input.
    std::string mended(text);
    for (; at != std::string_view::npos; at = SurrogateEscapes::findUnpaired(mended, at + 6)) {
        mended.replace(at, 6, "\\ufffd");
    }
    const bool parsed = readValue(mended, value);
    wipeText(mended);
    return parsed;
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

bool MessageService::carriesTypedInputMember(const Json::Value& message)
{
    if (!message.isObject() && !message.isArray()) {
        return false;
    }
    if (message.isObject() &&
        message.find(kTypedInputMember.data(),
                     kTypedInputMember.data() + kTypedInputMember.size()) != nullptr) {
        return true;
    }
    return std::any_of(message.begin(), message.end(),
                       [](const Json::Value& child) { return carriesTypedInputMember(child); });
}

std::string MessageService::readText()
{
    return stream_->read();
}

bool MessageService::tracesMessages() const
{
    const SecurityApi::HeapObjectPtr<SecurityApi::Logger> logger = getLogger();
    if (!logger) {
        return false;
    }
    // The host's logger keeps them only for its trace file; any other
    // logger gets every line.
    const auto* hostLogger = dynamic_cast<const ZeroradaRudazazUdozar::Logger*>(logger.get());
    return hostLogger == nullptr || hostLogger->wantsMessageTexts();
}

void MessageService::traceIncoming(size_t length, const Json::Value* message,
                                   std::string room) const
{
    if (!tracesMessages()) {
        return;
    }
    std::string line = std::move(room);
    line.clear();
    line += "Receiving message from browser: length=";
    line += std::to_string(length);
    if (message != nullptr) {
        line += ", Message=";
        // The message's own length is about what the line takes.
        line.reserve(length + kTraceLineRoom);
        // The masks follow what the reader decoded, not the text: blanks,
        // comments and escapes in a name leave its member where it is.
        CompactJsonWriter::append(*message, line, &writeHiddenMember);
    }
    logDebug(std::move(line));
}

void MessageService::traceOutgoing(const std::string& text, const std::string& traced) const
{
    if (!tracesMessages()) {
        return;
    }
    // A secure-messaging document carries the page's post data, which may
    // hold session tokens; the result body (Base64) carries it too, and the
    // TANs: unless the sender gave a masked copy of the message, the posted
    // data is hidden whole.
    std::string shown = maskXmlElement(traced, "additionalPostData");
    if (traced == text && text.find("\"eventName\":\"sendHttpPostRequest\"") != std::string::npos) {
        shown = maskJsonTextMember(shown, "data");
    }
    logDebug("Sending message to browser: length=" + std::to_string(text.size()) +
             ", Message=" + shown);
}

void MessageService::traceIncomingChunk(size_t frameLength, int32_t number, bool last,
                                        size_t pieceLength) const
{
    if (tracesMessages()) {
        logDebug("Receiving message from browser: length=" + std::to_string(frameLength) +
                 ", Message=" + tracedChunk(number, last, pieceLength));
    }
}

void MessageService::traceOutgoingChunk(size_t frameLength, int32_t number, bool last,
                                        size_t pieceLength) const
{
    if (tracesMessages()) {
        logDebug("Sending message to browser: length=" + std::to_string(frameLength) +
                 ", Message=" + tracedChunk(number, last, pieceLength));
    }
}

void MessageService::sendText(const std::string& text)
{
    sendText(text, text);
}

void MessageService::sendText(const std::string& text, const std::string& traced)
{
    traceOutgoing(text, traced);
    writeText(text);
}

void MessageService::writeText(const std::string& text)
{
    stream_->write(text);
}

} // namespace ZeroradaRudazazUdozar
