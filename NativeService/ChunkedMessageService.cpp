#include "ChunkedMessageService.h"

#include "BrowserCommunicationException.h"
#include "Common/Exceptions/Raise.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"NativeService/ChunkedMessageService"};

// Outgoing chunked messages of this process so far; the next one carries
// the incremented value.
std::atomic<uint32_t> chunkedMessageCount{0};

[[noreturn]] void fail(const std::string& reason,
                       SecurityApi::SourceLine where = SecurityApi::SourceLine::current())
{
    SecurityApi::raise<BrowserCommunicationException>({kSource, where},
                                                      "Browser communication failed. " + reason);
}

bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The number of bytes a byte takes inside a text as serialize() writes it:
// 1, or more for the quotation mark, the backslash and control characters.
// Taken from the writer itself, which escapes every byte on its own.
size_t escapedWidth(char c)
{
    static const std::array<uint8_t, 256> widths = [] {
        std::array<uint8_t, 256> table{};
        for (size_t byte = 0; byte < table.size(); ++byte) {
            const std::string text(1, static_cast<char>(byte));
            const size_t quotes = 2;
            table[byte] =
                static_cast<uint8_t>(MessageService::serialize(Json::Value(text)).size() - quotes);
        }
        return table;
    }();
    return widths[static_cast<unsigned char>(c)];
}

// The room a chunk frame leaves for the escaped piece: the frame of an
// empty piece with the longest message number and lastChunk false takes the
// rest of the browser's limit.
size_t contentBudget()
{
    static const size_t budget = [] {
        Json::Value chunk(Json::objectValue);
        chunk["transferMethod"] = "chunked";
        chunk["msgNo"] = std::numeric_limits<int32_t>::min();
        chunk["lastChunk"] = false;
        chunk["content"] = "";
        return ChunkedMessageService::kMaximumFrameLength - MessageService::serialize(chunk).size();
    }();
    return budget;
}

// The length of the unit of serialized text that starts the text and that
// a cut must not split: an escape (a backslash and the letter after it, or
// a backslash, "u" and four hex digits), a UTF-8 character, or else one
// byte. A lead byte keeps the continuation bytes that follow it,
// as many as it announces; bytes that are no UTF-8 stand alone.
size_t unitLength(std::string_view text)
{
    const auto lead = static_cast<unsigned char>(text.front());
    size_t length = 1;
    if (lead == '\\') {
        length = text.size() > 1 && text[1] == 'u' ? 6 : 2;
    } else if (lead >= 0xC0) {
        const size_t announced = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        while (length < announced && length < text.size() && isContinuationByte(text[length])) {
            ++length;
        }
    }
    return std::min(length, text.size());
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

// Wipes a text that carried typed input when it goes, also when the
// message turns out broken.
class TypedTextGuard {
public:
    explicit TypedTextGuard(std::string& text) : text_(&text) {}
    explicit TypedTextGuard(std::optional<std::string>& text) : optional_(&text) {}
    ~TypedTextGuard()
    {
        if (!armed_) {
            return;
        }
        if (text_ != nullptr) {
            MessageService::wipeText(*text_);
        } else if (optional_ != nullptr && optional_->has_value()) {
            MessageService::wipeText(**optional_);
        }
    }
    TypedTextGuard(const TypedTextGuard&) = delete;
    TypedTextGuard& operator=(const TypedTextGuard&) = delete;

    void arm() noexcept { armed_ = true; }

private:
    std::string* text_ = nullptr;
    std::optional<std::string>* optional_ = nullptr;
    bool armed_ = false;
};

// The piece inside a chunk that carried typed input, wiped where the parsed
// chunk keeps it.
void wipeContent(const Json::Value& chunk) noexcept
{
    if (!chunk.isObject()) {
        return;
    }
    const Json::Value* content = chunk.find("content", "content" + 7);
    const char* begin = nullptr;
    const char* end = nullptr;
    if (content != nullptr && content->isString() && content->getString(&begin, &end)) {
        MessageService::wipeText(begin, end);
    }
}

// Appends the piece; for a message with typed input the gathered text grows
// into fresh storage and the storage it leaves is wiped first.
void append(std::string& gathered, const std::string& piece, bool wipe)
{
    const size_t needed = gathered.size() + piece.size();
    if (wipe && needed > gathered.capacity()) {
        std::string grown;
        grown.reserve(std::max(needed, 2 * gathered.capacity()));
        grown = gathered;
        MessageService::wipeText(gathered);
        gathered.swap(grown);
    }
    gathered += piece;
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
    TypedTextGuard gatheredGuard(gathered);
    std::optional<int32_t> number;
    // Once the typed input began in one piece, the following pieces of the
    // message may hold the typed text itself.
    bool hidePieces = false;
    for (;;) {
        std::string text = readText();
        TypedTextGuard textGuard(text);
        // Armed before the text is parsed: whatever way the parse goes, the
        // frame's typed input is wiped.
        bool hide = carriesTypedInput(text);
        if (hide) {
            textGuard.arm();
        }
        Json::Value message;
        const bool parsed = tryParse(text, message);
        const bool chunk = parsed && isChunk(message);
        std::optional<std::string> piece = chunk ? pieceOf(message) : std::nullopt;
        TypedTextGuard pieceGuard(piece);

        if (chunk) {
            hidePieces = hidePieces || hide || (piece && seamCarriesTypedInput(gathered, *piece));
            hide = hidePieces;
        }
        traceIncoming(text, !hide);
        if (hide) {
            textGuard.arm();
            pieceGuard.arm();
            gatheredGuard.arm();
            if (chunk) {
                wipeContent(message);
            }
        }

        if (!parsed) {
            fail("Parse error");
        }
        if (!chunk) {
            return message;
        }
        const Json::Value& fields = message;
        const Json::Value& msgNo = fields["msgNo"];
        if (!msgNo.isInt()) {
            fail("'msgNo' is missing.");
        }
        if (number && *number != msgNo.asInt()) {
            fail("MsgNo has changed.");
        }
        number = msgNo.asInt();
        const Json::Value& lastChunk = fields["lastChunk"];
        if (!lastChunk.isBool()) {
            fail("'lastChunk' is missing.");
        }
        if (!piece) {
            fail("'content' is missing.");
        }
        append(gathered, *piece, hidePieces);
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
    const size_t budget = contentBudget();
    size_t length = 0;
    size_t width = 0;
    while (length < rest.size()) {
        const std::string_view unit = rest.substr(length, unitLength(rest.substr(length)));
        size_t unitWidth = 0;
        for (const char c : unit) {
            unitWidth += escapedWidth(c);
        }
        if (length + unit.size() > kMaximumPieceLength || width + unitWidth > budget) {
            break;
        }
        length += unit.size();
        width += unitWidth;
    }
    return length;
}

} // namespace ZeroradaRudazazUdozar
