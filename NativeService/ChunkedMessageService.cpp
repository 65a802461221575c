#include "ChunkedMessageService.h"

#include "BrowserCommunicationException.h"
#include "ChunkEnvelope.h"
#include "Common/Exceptions/Raise.h"
#include "JsonTextScan.h"
#include "LargeTextJson.h"
#include "SurrogateEscapes.h"
#include "platform/TextConversion.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ZeroradaRudazazUdozar {

namespace {

// A member of `object` by name, or null: jsoncpp takes the name's bounds.
const Json::Value* findMember(const Json::Value& object, std::string_view name) noexcept
{
    return object.find(name.data(), name.data() + name.size());
}

constexpr SecurityApi::ErrorSource kSource{"NativeService/ChunkedMessageService"};

// Outgoing chunked messages of this process so far; the next one carries
// the incremented value.
std::atomic<uint32_t> chunkedMessageCount{0};

[[noreturn]] void fail(const std::string& message,
                       SecurityApi::SourceLine where = SecurityApi::SourceLine::current())
{
    SecurityApi::raise<BrowserCommunicationException>({kSource, where}, message);
}

bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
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

// The halves of characters that a piece begins or ends with. The extension
// cuts a message's text between UTF-16 units, so a character outside the BMP
// may be cut in two; the browser then writes each half as an escape of its
// own, at the end of one piece and the start of the next.
struct PieceHalves {
    // The second half that opens the piece and the first half that closes
    // it; 0 when there is none.
    uint16_t opening = 0;
    uint16_t closing = 0;
    // A half without its partner elsewhere in the piece, which no cut
    // explains.
    bool stray = false;
};

// The halves of the piece whose text token (quotation marks included)
// stands in the chunk's frame as `token`.
PieceHalves halvesOf(std::string_view token)
{
    PieceHalves halves;
    for (size_t at = SurrogateEscapes::findUnpaired(token, 1); at != std::string_view::npos;
         at = SurrogateEscapes::findUnpaired(token, at + 6)) {
        const int32_t unit = SurrogateEscapes::escapedUnit(token, at);
        if (at == 1 && SurrogateEscapes::isLowSurrogate(unit)) {
            halves.opening = static_cast<uint16_t>(unit);
        } else if (at + 7 == token.size() && SurrogateEscapes::isHighSurrogate(unit)) {
            halves.closing = static_cast<uint16_t>(unit);
        } else {
            halves.stray = true;
        }
    }
    return halves;
}

// What the reader makes of an escaped half without its partner.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The piece a chunk carries, read as text; none when "content" is missing,
// null, or an object or array, which have no text form. A half at either
// end of the piece goes to `halves` instead of into the piece; `text` is
// the chunk's frame.
std::optional<std::string> pieceOf(const Json::Value& chunk, std::string_view text,
                                   PieceHalves& halves)
{
    const Json::Value& content = chunk["content"];
    if (content.isNull() || content.isArray() || content.isObject()) {
        return std::nullopt;
    }
    const char* begin = nullptr;
    const char* end = nullptr;
    if (!content.isString() || !content.getString(&begin, &end)) {
        return content.asString();
    }
    // The reader read the frame with each half that lacks its partner
    // replaced, in place and at the same length, so the token's offsets
    // hold in the frame itself.
    const auto start = static_cast<size_t>(content.getOffsetStart());
    const auto limit = static_cast<size_t>(content.getOffsetLimit());
    if (start < limit && limit <= text.size()) {
        halves = halvesOf(text.substr(start, limit - start));
    }
    const size_t opening = halves.opening != 0 ? kReplacement.size() : 0;
    const size_t closing = halves.closing != 0 ? kReplacement.size() : 0;
    return std::string(begin + opening, end - closing);
}

// The UTF-8 form of the character whose two halves met.
std::string characterOf(uint16_t high, uint16_t low)
{
    const char16_t units[] = {high, low};
    return Platform::utf16ToUtf8(std::u16string_view(units, 2));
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
    const Json::Value* content = findMember(chunk, "content");
    const char* begin = nullptr;
    const char* end = nullptr;
    if (content != nullptr && content->isString() && content->getString(&begin, &end)) {
        MessageService::wipeText(begin, end);
    }
}

// The members of a chunk that the channel checks.
struct ChunkFields {
    bool hasNumber = false;
    int32_t number = 0;
    bool hasLast = false;
    bool last = false;
};

ChunkFields fieldsOf(const Json::Value& chunk)
{
    ChunkFields fields;
    const Json::Value& msgNo = chunk["msgNo"];
    fields.hasNumber = msgNo.isInt();
    fields.number = fields.hasNumber ? msgNo.asInt() : 0;
    const Json::Value& lastChunk = chunk["lastChunk"];
    fields.hasLast = lastChunk.isBool();
    fields.last = fields.hasLast && lastChunk.asBool();
    return fields;
}

// The pieces of one incoming message, joined once when the last has come:
// the message's text is written a single time, at its full size. For a
// message with typed input every piece is wiped when it goes.
class GatheredPieces {
public:
    GatheredPieces() = default;
    ~GatheredPieces() { clear(); }
    GatheredPieces(const GatheredPieces&) = delete;
    GatheredPieces& operator=(const GatheredPieces&) = delete;

    void arm() noexcept { wipe_ = true; }

    // The piece, with the halves of characters cut at its ends: a closing
    // half waits, over empty pieces, for the opening half of the next one.
    void add(std::string piece, const PieceHalves& halves)
    {
        if (halves.opening != 0) {
            if (waitingHalf_ != 0) {
                push(characterOf(waitingHalf_, halves.opening));
            } else {
                unpaired_ = true;
            }
            waitingHalf_ = 0;
        } else if (waitingHalf_ != 0 && (!piece.empty() || halves.closing != 0)) {
            unpaired_ = true;
            waitingHalf_ = 0;
        }
        unpaired_ = unpaired_ || halves.stray;
        if (halves.closing != 0) {
            waitingHalf_ = halves.closing;
        }
        push(std::move(piece));
    }

    // True when a half of a character stays without its partner in the
    // joined text, which then has no UTF-8 form.
    bool holdsUnpairedHalf() const noexcept { return unpaired_ || waitingHalf_ != 0; }

    // True when the piece, joined to what was gathered before it, brings
    // the member of typed input: its name may be cut between two pieces.
    bool seamCarriesTypedInput(const std::string& piece) const
    {
        constexpr size_t kSpan = 16;
        std::string tail;
        for (auto it = pieces_.rbegin(); it != pieces_.rend() && tail.size() < kSpan; ++it) {
            const size_t take = std::min(kSpan - tail.size(), it->size());
            tail.insert(0, *it, it->size() - take, take);
        }
        const std::string seam = tail + piece.substr(0, kSpan);
        return MessageService::carriesTypedInput(seam) || MessageService::carriesTypedInput(piece);
    }

    // The joined text, with `spare` bytes of room behind it; the pieces are
    // gone afterwards.
    std::string join(size_t spare)
    {
        std::string whole;
        whole.reserve(size_ + spare);
        for (std::string& piece : pieces_) {
            whole += piece;
            release(piece);
        }
        pieces_.clear();
        size_ = 0;
        return whole;
    }

private:
    void push(std::string piece)
    {
        size_ += piece.size();
        pieces_.push_back(std::move(piece));
    }

    void release(std::string& piece) noexcept
    {
        if (wipe_) {
            MessageService::wipeText(piece);
        }
        std::string().swap(piece);
    }

    void clear() noexcept
    {
        for (std::string& piece : pieces_) {
            release(piece);
        }
        pieces_.clear();
    }

    // A deque never moves the pieces it holds, so none is left behind
    // unwiped when it grows.
    std::deque<std::string> pieces_;
    size_t size_ = 0;
    bool wipe_ = false;
    // The first half that closed the last piece that was not empty; 0: none.
    uint16_t waitingHalf_ = 0;
    bool unpaired_ = false;
};

} // namespace

ChunkedMessageService::ChunkedMessageService(SecurityApi::HeapObjectPtr<BrowserIoStream> stream,
                                             SecurityApi::HeapObjectPtr<SecurityApi::Logger> logger)
    : MessageService(std::move(stream), std::move(logger))
{
}

ChunkedMessageService::~ChunkedMessageService() = default;

Json::Value ChunkedMessageService::receive()
{
    GatheredPieces gathered;
    std::optional<int32_t> number;
    // Once the typed input began in one piece, the following pieces of the
    // message may hold the typed text itself; the pieces of a message whose
    // start came in an earlier call may hold the rest of any secret.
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
        // A chunk of the plain form is read without a JSON value; anything
        // else goes through the JSON reader.
        ChunkEnvelope envelope;
        const bool plain = ChunkEnvelope::read(text, envelope);
        Json::Value message;
        const bool parsed = plain || tryParse(text, message);
        const bool chunk = plain || (parsed && isChunk(message));
        std::optional<std::string> piece;
        PieceHalves halves;
        ChunkFields fields;
        if (plain) {
            fields =
                ChunkFields{envelope.hasNumber, envelope.number, envelope.hasLast, envelope.last};
            if (envelope.hasContent) {
                piece = std::move(envelope.content);
            }
        } else if (chunk) {
            fields = fieldsOf(message);
            piece = pieceOf(message, text, halves);
        }
        TypedTextGuard pieceGuard(piece);
        MessageService::wipeText(envelope.content);

        if (chunk) {
            // A first chunk of a number that came before belongs to no
            // message begun here: the rest of one cut off, or a chunk
            // after a last one.
            const bool stray = !number && fields.hasNumber && begun_.contains(fields.number);
            hidePieces =
                hidePieces || hide || stray || (piece && gathered.seamCarriesTypedInput(*piece));
            hide = hidePieces;
            // The piece is traced only as part of the joined message, where
            // the masks find the names; a broken chunk by its length alone.
            if (fields.hasNumber && fields.hasLast && piece) {
                traceIncomingChunk(text.size(), fields.number, fields.last, piece->size());
            } else {
                traceIncoming(text.size(), nullptr);
            }
        } else {
            hide = hide || (parsed && carriesTypedInputMember(message));
            traceIncoming(text.size(), parsed && !hide ? &message : nullptr);
        }
        if (hide) {
            textGuard.arm();
            pieceGuard.arm();
            gathered.arm();
            if (chunk) {
                wipeContent(message);
            }
        }

        if (!parsed) {
            fail("Browser communication failed. Parse error");
        }
        if (!chunk) {
            return message;
        }
        if (!fields.hasNumber) {
            fail("Browser communication failed. 'msgNo' is missing.");
        }
        // Kept for good, also when the chunk is refused next: whatever else
        // comes with the number is the rest of a message no longer
        // gathered.
        begun_.insert(fields.number);
        if (number && *number != fields.number) {
            fail("Browser communication failed. MsgNo has changed.");
        }
        number = fields.number;
        if (!fields.hasLast) {
            fail("Browser communication failed. 'lastChunk' is missing.");
        }
        if (!piece) {
            fail("Browser communication failed. 'content' is missing.");
        }
        gathered.add(std::move(*piece), halves);
        if (fields.last) {
            // The halves that the cuts left: the joined text is no JSON
            // then, since it cannot be held as UTF-8.
            if (gathered.holdsUnpairedHalf()) {
                fail("Browser communication failed. Parse error");
            }
            // The frames and pieces are gone before the message is read.
            if (hide) {
                MessageService::wipeText(text);
            }
            std::string().swap(text);
            // The room behind the text lets the joined text's storage take
            // its trace line once the text is read.
            std::string whole = gathered.join(kTraceLineRoom);
            TypedTextGuard wholeGuard(whole);
            if (hidePieces) {
                wholeGuard.arm();
            }
            const size_t length = whole.size();
            // The JSON library reads the joined text where it lies; its long
            // texts move into the value.
            Json::Value joined;
            const bool read = LargeTextJson::read(whole, joined);
            const bool typed = read && carriesTypedInputMember(joined);
            if (!read || hidePieces || typed) {
                if (typed) {
                    wholeGuard.arm();
                }
                traceIncoming(length, nullptr);
            } else {
                traceIncoming(length, &joined, std::move(whole));
            }
            if (!read) {
                fail("Browser communication failed. Parse error");
            }
            return joined;
        }
    }
}

void ChunkedMessageService::send(const Json::Value& message)
{
    sendWhole(LargeTextJson::write(message), nullptr);
}

void ChunkedMessageService::sendMasked(const Json::Value& message, const Json::Value& traced)
{
    const std::string tracedText = serialize(traced);
    sendWhole(LargeTextJson::write(message), &tracedText);
}

void ChunkedMessageService::sendWhole(const std::string& text, const std::string* traced)
{
    if (text.size() <= kMaximumPieceLength) {
        sendText(text, traced ? *traced : text);
        return;
    }
    traceOutgoing(text, traced ? *traced : text);
    logDebug("Message too long (" + std::to_string(text.size()) + " > " +
             std::to_string(kMaximumPieceLength) + " Byte). Sending message in chunks.");
    const auto number = static_cast<int32_t>(chunkedMessageCount.fetch_add(1) + 1);

    // Each chunk's frame is written straight from the piece into one frame
    // text used again for every chunk.
    const std::string_view whole(text);
    std::string frame;
    size_t offset = 0;
    for (int32_t index = 1; offset < whole.size(); ++index) {
        const size_t length = pieceLength(whole.substr(offset));
        logDebug("Sending chunk message " + std::to_string(index));
        const std::string_view piece = whole.substr(offset, length);
        const bool last = offset + length == whole.size();
        frame.clear();
        // No frame is longer than the browser's limit.
        frame.reserve(kMaximumFrameLength);
        ChunkEnvelope::writeFrame(frame, piece, last, number);
        traceOutgoingChunk(frame.size(), number, last, length);
        writeText(frame);
        offset += length;
    }
}

size_t ChunkedMessageService::pieceLength(std::string_view rest)
{
    const size_t budget = contentBudget();
    // The bytes each byte takes inside the chunk's text.
    const std::array<uint8_t, 256>& widths = ChunkEnvelope::quotedWidths();
    size_t length = 0;
    size_t width = 0;
    while (length < rest.size()) {
        // Whole words of ASCII that stands for itself, while they fit.
        const size_t room = std::min(rest.size() - length, kMaximumPieceLength - length);
        const size_t run = JsonTextScan::plainAsciiRun(
            rest.data() + length, std::min(room, budget - std::min(width, budget)));
        length += run;
        width += run;
        if (length == rest.size()) {
            break;
        }
        const auto lead = static_cast<unsigned char>(rest[length]);
        size_t unit = 1;
        size_t unitWidth = widths[lead];
        if (lead == '\\' || lead >= 0xC0) {
            unit = unitLength(rest.substr(length));
            unitWidth = 0;
            for (size_t i = 0; i < unit; ++i) {
                unitWidth += widths[static_cast<unsigned char>(rest[length + i])];
            }
        }
        if (length + unit > kMaximumPieceLength || width + unitWidth > budget) {
            break;
        }
        length += unit;
        width += unitWidth;
    }
    return length;
}

} // namespace ZeroradaRudazazUdozar
