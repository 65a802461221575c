#include "ChunkedMessageService.h"

#include "BrowserCommunicationException.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace ZeroradaRudazazUdozar {

namespace {

const char* const kSource = "NativeService/ChunkedMessageService";

// Outgoing chunked messages of this process so far; the next one carries
// the incremented value.
std::atomic<uint32_t> chunkedMessageCount{0};

[[noreturn]] void fail(const std::string& reason, int32_t line)
{
    throw BrowserCommunicationException("Browser communication failed. " + reason, line, kSource);
}

bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

bool isChunk(const Json::Value& message)
{
    if (!message.isObject()) {
        return false;
    }
    const Json::Value& method = message["transferMethod"];
    // A value that cannot be read as text (an object, an array) is no
    // "chunked" either: the message counts as a whole one.
    return method.isString() && method.asString() == "chunked";
}

// The piece a chunk carries, read as text; none when "content" is missing,
// null, or an object or array, which have no text form.
std::optional<std::string> pieceOf(const Json::Value& chunk)
{
    const Json::Value& content = chunk["content"];
    if (content.isNull() || content.isArray() || content.isObject()) {
        return std::nullopt;
    }
    return content.asString();
}

// True when the piece, joined to what was gathered before it, brings the
// member of typed input: its name may be cut between two pieces.
bool seamCarriesTypedInput(const std::string& gathered, const std::string& piece)
{
    constexpr size_t kSpan = 16;
    const size_t from = gathered.size() > kSpan ? gathered.size() - kSpan : 0;
    const std::string seam = gathered.substr(from) + piece.substr(0, kSpan);
    return MessageService::carriesTypedInput(seam) || MessageService::carriesTypedInput(piece);
}

} // namespace

ChunkedMessageService::ChunkedMessageService(SecurityApi::HeapObjectPtr<BrowserIoStream> stream,
                                             SecurityApi::HeapObjectPtr<SecurityApi::Logger> logger)
    : MessageService(std::move(stream), std::move(logger))
{
}

ChunkedMessageService::~ChunkedMessageService() = default;

Json::Value ChunkedMessageService::receive()
{
    std::string gathered;
    std::optional<int32_t> number;
    // Once the typed input began in one piece, the following pieces of the
    // message may hold the typed text itself.
    bool hidePieces = false;
    for (;;) {
        const std::string text = readText();
        Json::Value message;
        const bool parsed = tryParse(text, message);
        const bool chunk = parsed && isChunk(message);
        const std::optional<std::string> piece = chunk ? pieceOf(message) : std::nullopt;

        bool hide = carriesTypedInput(text);
        if (chunk) {
            hidePieces = hidePieces || hide || (piece && seamCarriesTypedInput(gathered, *piece));
            hide = hidePieces;
        }
        traceIncoming(text, !hide);

        if (!parsed) {
            fail("Parse error", __LINE__);
        }
        if (!chunk) {
            return message;
        }
        const Json::Value& fields = message;
        const Json::Value& msgNo = fields["msgNo"];
        if (!msgNo.isInt()) {
            fail("'msgNo' is missing.", __LINE__);
        }
        if (number && *number != msgNo.asInt()) {
            fail("MsgNo has changed.", __LINE__);
        }
        number = msgNo.asInt();
        const Json::Value& lastChunk = fields["lastChunk"];
        if (!lastChunk.isBool()) {
            fail("'lastChunk' is missing.", __LINE__);
        }
        if (!piece) {
            fail("'content' is missing.", __LINE__);
        }
        gathered += *piece;
        if (lastChunk.asBool()) {
            return parse(gathered);
        }
    }
}

void ChunkedMessageService::send(const Json::Value& message)
{
    const std::string text = serialize(message);
    if (text.size() <= kMaximumPieceLength) {
        sendText(text);
        return;
    }
    logDebug("Message too long (" + std::to_string(text.size()) + " > " +
             std::to_string(kMaximumPieceLength) + " Byte). Sending message in chunks.");
    const auto number = static_cast<int32_t>(chunkedMessageCount.fetch_add(1) + 1);

    const std::string_view whole(text);
    size_t offset = 0;
    for (int32_t index = 1; offset < whole.size(); ++index) {
        const size_t length = pieceLength(whole.substr(offset));
        logDebug("Sending chunk message " + std::to_string(index));
        Json::Value chunk(Json::objectValue);
        chunk["transferMethod"] = "chunked";
        chunk["msgNo"] = number;
        chunk["lastChunk"] = offset + length == whole.size();
        chunk["content"] = Json::Value(whole.data() + offset, whole.data() + offset + length);
        MessageService::send(chunk);
        offset += length;
    }
}

size_t ChunkedMessageService::pieceLength(std::string_view rest)
{
    if (rest.size() <= kMaximumPieceLength) {
        return rest.size();
    }
    // A UTF-8 character is at most four bytes long, so its lead byte lies at
    // most three bytes before the fixed cut.
    for (size_t back = 0; back < 4; ++back) {
        const size_t cut = kMaximumPieceLength - back;
        if (!isContinuationByte(rest[cut])) {
            return cut;
        }
    }
    return kMaximumPieceLength;
}

} // namespace ZeroradaRudazazUdozar
