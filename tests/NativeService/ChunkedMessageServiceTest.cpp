/*
 * Exercises the service that carries JSON messages over the browser channel, cutting long ones
 * into numbered chunks and joining them on receipt. Tests queue frames in a memory stream or send
 * an event, then look at the returned value, the written frames and the trace lines. chunksOf and
 * joined undo the cutting, while chunk and chunkLine spell out a single frame and its trace line
 * as expected values. The chunk count is shared by the whole process, so tests read the number
 * from the first frame where earlier sends may have moved it.
 */
#include "ChunkedMessageService.h"

#include "BrowserChunks.h"
#include "ChannelTestSupport.h"
#include "EventMessage.h"
#include "LibraryJsonText.h"
#include "StdBrowserIoStream.h"

#include "nmdriver/NativeMessagingDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace ZeroradaRudazazUdozar;
using namespace NativeServiceTest;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

// The longest piece in bytes of UTF-8; a serialized message of exactly this length still goes out
// whole.
constexpr size_t kPiece = ChunkedMessageService::kMaximumPieceLength;
const std::string kPrefix = "Browser communication failed. ";

struct Channel {
    HeapObjectPtr<MemoryBrowserIoStream> stream = makeHeapObject<MemoryBrowserIoStream>();
    HeapObjectPtr<RecordingLogger> logger = makeHeapObject<RecordingLogger>();
    // Declared last: members are initialised in the order of declaration, and the service is built
    // from the two above.
    HeapObjectPtr<ChunkedMessageService> service =
        makeHeapObject<ChunkedMessageService>(stream, logger);
};

// An event whose serialized text is exactly `size` bytes: its data is a
// text of `fill` repeated (cut to fit) after `head`.
Json::Value eventOfSize(size_t size, std::string_view head = {}, std::string_view fill = "x")
{
    // The length with empty data: the 32 bytes of {"eventData":"","eventName":"e"}. Each byte of
    // data then adds one byte to the text, which holds only while head and fill need no escaping.
    const size_t frame = MessageService::serialize(makeEventMessage("e", "")).size();
    std::string data(head);
    while (frame + data.size() < size) {
        data += fill;
    }
    // Drops what the last repeat of fill put over the size. A size below the empty event's length
    // would wrap around here, as both are unsigned.
    data.resize(size - frame);
    Json::Value event = makeEventMessage("e", data);
    EXPECT_EQ(MessageService::serialize(event).size(), size);
    return event;
}

std::string chunk(int msgNo, bool last, std::string_view content)
{
    Json::Value value(Json::objectValue);
    value["transferMethod"] = "chunked";
    value["msgNo"] = msgNo;
    value["lastChunk"] = last;
    value["content"] = Json::Value(content.data(), content.data() + content.size());
    return MessageService::serialize(value);
}

// The one line a chunk frame of that many bytes is traced with: its piece by
// its length alone.
std::string chunkLine(std::string_view direction, size_t frameLength, int msgNo, bool last,
                      size_t pieceLength)
{
    // The two lengths differ in kind: frameLength counts the frame with its escapes, pieceLength
    // the decoded piece. The piece "} has 2 bytes but takes 3 inside the frame.
    return "DBG " + std::string(direction) + " length=" + std::to_string(frameLength) +
           ", Message={\"content\":\"(hidden, " + std::to_string(pieceLength) +
           " characters)\",\"lastChunk\":" + (last ? "true" : "false") +
           ",\"msgNo\":" + std::to_string(msgNo) + ",\"transferMethod\":\"chunked\"}";
}

constexpr std::string_view kReceiving = "Receiving message from browser:";
constexpr std::string_view kSending = "Sending message to browser:";

// Entry i of pieces and of last belong to frame i; msgNo is taken from the first frame.
struct SentChunks {
    int32_t msgNo = 0;
    std::vector<std::string> pieces;
    std::vector<bool> last;
};

// The chunks of one message as written; fails the test when a frame is no
// chunk of the same message.
SentChunks chunksOf(const std::vector<std::string>& frames)
{
    SentChunks sent;
    for (const std::string& frame : frames) {
        const Json::Value value = MessageService::parse(frame);
        EXPECT_EQ(value.size(), 4u) << frame.substr(0, 100);
        EXPECT_EQ(value["transferMethod"], "chunked");
        EXPECT_TRUE(value["msgNo"].isInt());
        // The list is empty only at the first frame, as each pass ends by adding a piece; later
        // frames are held against that first number.
        if (sent.pieces.empty()) {
            sent.msgNo = value["msgNo"].asInt();
        }
        EXPECT_EQ(value["msgNo"].asInt(), sent.msgNo);
        sent.last.push_back(value["lastChunk"].asBool());
        sent.pieces.push_back(value["content"].asString());
    }
    return sent;
}

std::string joined(const std::vector<std::string>& pieces)
{
    std::string text;
    for (const std::string& piece : pieces) {
        text += piece;
    }
    return text;
}

} // namespace

// Comes at the limit from both sides. A text of 2 * kPiece must give two full pieces with no empty
// third, and one byte more gives a third piece of a single byte.
TEST(ChunkedMessageService, CutsOnlyMessagesLongerThanOnePiece)
{
    const struct {
        size_t size;
        std::vector<size_t> pieces; // empty: one frame, no chunk around it
    } cases[] = {
        {100, {}},
        {kPiece, {}},
        {kPiece + 1, {kPiece, 1}},
        {2 * kPiece, {kPiece, kPiece}},
        {2 * kPiece + 1, {kPiece, kPiece, 1}},
    };
    for (const auto& c : cases) {
        Channel channel;
        const Json::Value event = eventOfSize(c.size);
        channel.service->send(event);
        const std::string text = MessageService::serialize(event);
        if (c.pieces.empty()) {
            EXPECT_EQ(channel.stream->written, std::vector<std::string>{text}) << c.size;
            continue;
        }
        const SentChunks sent = chunksOf(channel.stream->written);
        std::vector<size_t> sizes;
        for (const std::string& piece : sent.pieces) {
            sizes.push_back(piece.size());
        }
        EXPECT_EQ(sizes, c.pieces) << c.size;
        std::vector<bool> last(c.pieces.size(), false);
        last.back() = true;
        EXPECT_EQ(sent.last, last) << c.size;
        EXPECT_EQ(joined(sent.pieces), text);
    }
}

TEST(ChunkedMessageService, NumbersChunkedMessagesOneAfterTheOther)
{
    Channel channel;
    channel.service->send(eventOfSize(kPiece + 1));
    // Read and not assumed to be 1: the count is shared by the process, and other tests may have
    // sent chunks before.
    const int32_t first = chunksOf(channel.stream->written).msgNo;
    // Cleared between sends, since chunksOf expects the frames of a single message.
    channel.stream->written.clear();
    channel.service->send(eventOfSize(kPiece)); // whole: takes no number
    channel.stream->written.clear();
    channel.service->send(eventOfSize(kPiece + 1));
    EXPECT_EQ(chunksOf(channel.stream->written).msgNo, first + 1);
}

TEST(ChunkedMessageService, TheFirstChunkedMessagesOfAProcessAreNumberedOneAndTwo)
{
    // A process of its own, so the count starts from nothing.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style starts the test program anew for the child, so no earlier test has
    // taken a number there. The child reports through its exit code: 0 when both numbers are
    // right, else 10 plus the first number, for example 15 when counting began at 5. _Exit ends it
    // without running destructors.
    EXPECT_EXIT(
        {
            Channel channel;
            channel.service->send(eventOfSize(kPiece + 1));
            const int32_t first = chunksOf(channel.stream->written).msgNo;
            channel.stream->written.clear();
            channel.service->send(eventOfSize(3 * kPiece));
            const int32_t second = chunksOf(channel.stream->written).msgNo;
            std::_Exit(first == 1 && second == 2 ? 0 : 10 + first);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ChunkedMessageService, APieceNeverEndsInsideAUtf8Character)
{
    // The 3-byte character at kPiece - 2 has its last byte beyond the cut, so the piece ends
    // before it, at kPiece - 2. Six continuation bytes have no lead byte to fall back to, so the
    // cut stays at kPiece.
    const struct {
        std::string character;
        size_t start; // of the character in the text
        size_t piece; // length of the first piece
    } cases[] = {
        {"\xc3\xa4", kPiece - 1, kPiece - 1},         // 2 bytes across the cut
        {"\xe2\x82\xac", kPiece - 2, kPiece - 2},     // 3 bytes, 2 before the cut
        {"\xe2\x82\xac", kPiece - 1, kPiece - 1},     // 3 bytes, 1 before the cut
        {"\xf0\x9f\x98\x80", kPiece - 3, kPiece - 3}, // 4 bytes, 3 before the cut
        {"\xf0\x9f\x98\x80", kPiece - 4, kPiece},     // ends right at the cut
        {"\xc3\xa4", kPiece, kPiece},                 // starts right at the cut
        {std::string(6, '\x80'), kPiece - 4, kPiece}, // no UTF-8: cut where it falls
    };
    for (const auto& c : cases) {
        std::string text(c.start, 'x');
        text += c.character;
        // The tail makes each text longer than one piece, so that a cut is needed at all.
        text += std::string(100, 'y');
        EXPECT_EQ(ChunkedMessageService::pieceLength(text), c.piece) << c.start;
    }

    // Through the channel: every chunk of a text full of multi-byte
    // characters is valid UTF-8 and the pieces join to the text.
    Channel channel;
    // The odd 17 lets the 9-byte fill come out even: 3 * 819200 + 17 less the 32 bytes around the
    // data is 2457585, or 273065 repeats. Otherwise the data would end within a character and the
    // last frame would not be valid UTF-8.
    const Json::Value event =
        eventOfSize(3 * kPiece + 17, "", "\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80");
    channel.service->send(event);
    const SentChunks sent = chunksOf(channel.stream->written);
    EXPECT_EQ(sent.pieces.size(), 4u);
    for (size_t i = 0; i < channel.stream->written.size(); ++i) {
        EXPECT_TRUE(ZsTools::isValidUtf8(channel.stream->written[i])) << i;
        EXPECT_LE(sent.pieces[i].size(), kPiece);
    }
    EXPECT_EQ(joined(sent.pieces), MessageService::serialize(event));
}

TEST(ChunkedMessageService, EveryChunkFrameFitsTheBrowsersLimitHoweverMuchIsEscaped)
{
    // Escaping happens twice: a quote in the data is \" in the event's text and \\\" in the frame,
    // 4 bytes for 1. A piece within kPiece can therefore still be too long as a frame, and has to
    // be cut earlier.
    constexpr size_t kFrame = ChunkedMessageService::kMaximumFrameLength;
    const struct {
        const char* name;
        // The entry with a zero byte gives its length, as a plain literal would end at that byte.
        std::string fill; // repeated to a text of 1.2 million characters
    } cases[] = {
        {"quotes and backslashes", "\"\\"},
        {"quotes", "\""},
        {"control characters", std::string("\x01\n\x1f\t\0", 5)},
        {"escapes among multi-byte characters", "\"\xc3\xa4\\\xe2\x82\xac\x01\xf0\x9f\x98\x80\r"},
        {"nothing to escape", "abc\xc3\xa4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string data;
        while (data.size() < 1200000) {
            data += c.fill;
        }
        Channel channel;
        const Json::Value event = makeEventMessage("e", data);
        channel.service->send(event);
        const std::string text = MessageService::serialize(event);
        const SentChunks sent = chunksOf(channel.stream->written);
        // Stops here when the text differs, because the positions counted below index into text by
        // the length of the pieces.
        ASSERT_EQ(joined(sent.pieces), text);

        // Where a cut may not fall: after the backslash of an escape.
        std::vector<bool> insideEscape(text.size() + 1, false);
        for (size_t i = 0; i < text.size();) {
            const size_t length = text[i] != '\\' ? 1 : text[i + 1] == 'u' ? 6 : 2;
            for (size_t k = 1; k < length; ++k) {
                insideEscape[i + k] = true;
            }
            i += length;
        }
        size_t cut = 0;
        for (size_t i = 0; i < sent.pieces.size(); ++i) {
            const std::string& frame = channel.stream->written[i];
            EXPECT_LE(frame.size(), kFrame) << i;
            EXPECT_TRUE(ZsTools::isValidUtf8(frame)) << i;
            // Position in the text after this piece. At the last piece it equals text.size(),
            // hence the one extra entry in insideEscape.
            cut += sent.pieces[i].size();
            EXPECT_FALSE(insideEscape[cut]) << cut;
            // A piece is cut short only by the frame limit, never more
            // than one character or escape short of it.
            if (!sent.last[i]) {
                EXPECT_TRUE(sent.pieces[i].size() > kPiece - 4 || frame.size() > kFrame - 100)
                    << i << ": " << sent.pieces[i].size() << " " << frame.size();
            }
        }
    }
}

TEST(ChunkedMessageService, JoinsChunksAndHandlesEveryBrokenSequence)
{
    const std::string object = "{\"eventName\":\"startPlugin\"}";
    // Each entry feeds one receive(). In the entries built by browserChunks, {"eventName":"A fills
    // positions 0 to 14, so the halves stand at 15 and 16 and the cut at 16 falls between them.
    // The deep nesting is split so that the first chunk holds 1001 opening brackets and the second
    // 1001 closing ones; inside a frame they are only text, and the depth shows first when the
    // joined text is parsed.
    const struct {
        const char* name;
        std::vector<std::string> frames;
        std::string result; // serialized value, or the failure message
    } cases[] = {
        {"three chunks",
         {chunk(5, false, "{\"eventN"), chunk(5, false, "ame\":\"start"),
          chunk(5, true, "Plugin\"}")},
         object},
        {"comments in chunks", {"/* a */" + chunk(5, true, "/* b */ " + object)}, object},
        {"whole message drops a half chunked one",
         {chunk(7, false, "{\"a\":"), "{\"eventName\":\"stopPlugin\"}"},
         "{\"eventName\":\"stopPlugin\"}"},
        {"another case of chunked is a whole message",
         {"{\"transferMethod\":\"Chunked\",\"msgNo\":1,\"content\":\"x\"}"},
         "{\"content\":\"x\",\"msgNo\":1,\"transferMethod\":\"Chunked\"}"},
        {"null transferMethod", {"{\"transferMethod\":null}"}, "{\"transferMethod\":null}"},
        {"object transferMethod", {"{\"transferMethod\":{}}"}, "{\"transferMethod\":{}}"},
        {"array at the top", {"[\"chunked\"]"}, "[\"chunked\"]"},
        {"text at the top", {"\"chunked\""}, "\"chunked\""},
        {"msgNo as text",
         {"{\"transferMethod\":\"chunked\",\"msgNo\":\"7\",\"lastChunk\":true,\"content\":\"{}\"}"},
         kPrefix + "'msgNo' is missing."},
        {"msgNo missing",
         {"{\"transferMethod\":\"chunked\",\"lastChunk\":true,\"content\":\"{}\"}"},
         kPrefix + "'msgNo' is missing."},
        {"msgNo with a fraction",
         {"{\"transferMethod\":\"chunked\",\"msgNo\":7.5,\"lastChunk\":true,\"content\":\"{}\"}"},
         kPrefix + "'msgNo' is missing."},
        {"msgNo changed",
         {chunk(3, false, "{"), chunk(4, true, "}")},
         kPrefix + "MsgNo has changed."},
        {"lastChunk as number",
         {"{\"transferMethod\":\"chunked\",\"msgNo\":1,\"lastChunk\":1,\"content\":\"{}\"}"},
         kPrefix + "'lastChunk' is missing."},
        {"lastChunk missing",
         {"{\"transferMethod\":\"chunked\",\"msgNo\":1,\"content\":\"{}\"}"},
         kPrefix + "'lastChunk' is missing."},
        {"content missing",
         {"{\"transferMethod\":\"chunked\",\"msgNo\":1,\"lastChunk\":true}"},
         kPrefix + "'content' is missing."},
        {"content null",
         {"{\"transferMethod\":\"chunked\",\"msgNo\":1,\"lastChunk\":true,\"content\":null}"},
         kPrefix + "'content' is missing."},
        {"content array",
         {"{\"transferMethod\":\"chunked\",\"msgNo\":1,\"lastChunk\":true,\"content\":[\"{}\"]}"},
         kPrefix + "'content' is missing."},
        {"joined text no JSON",
         {chunk(1, false, "{\"a\""), chunk(1, true, ":}")},
         kPrefix + "Parse error"},
        {"nothing joined", {chunk(1, false, ""), chunk(1, true, "")}, kPrefix + "Parse error"},
        {"chunk frame no JSON",
         {chunk(1, false, "{"), "{\"transferMethod\":"},
         kPrefix + "Parse error"},
        // Only a first half may close a piece and only a second one open it.
        {"two second halves with the cut between them",
         browserChunks(u"{\"eventName\":\"A" + std::u16string{char16_t{0xDC00}, char16_t{0xDC01}} +
                           u"B\"}",
                       {16}, 1),
         kPrefix + "Parse error"},
        {"two first halves with the cut between them",
         browserChunks(u"{\"eventName\":\"A" + std::u16string{char16_t{0xD83D}, char16_t{0xD83D}} +
                           u"B\"}",
                       {16}, 1),
         kPrefix + "Parse error"},
        {"end of input inside", {chunk(1, false, "{")}, kPrefix + "Browser disconnected (EOF)"},
        {"frame nested too deep", {nestedArrays(1001)}, kPrefix + "Parse error"},
        {"joined text nested too deep",
         {chunk(1, false, nestedArrays(1001).substr(0, 1001)),
          chunk(1, true, nestedArrays(1001).substr(1001))},
         kPrefix + "Parse error"},
    };
    for (const auto& c : cases) {
        Channel channel;
        channel.stream->incoming.assign(c.frames.begin(), c.frames.end());
        std::string result;
        try {
            result = MessageService::serialize(channel.service->receive());
        } catch (const BrowserCommunicationException& e) {
            result = e.getMessage();
        }
        EXPECT_EQ(result, c.result) << c.name;
    }
}

// Had the refused sequence kept its text, the next message would be joined to {"a": and fail to
// parse; had it kept the number 1, chunk 3 would be refused as well.
TEST(ChunkedMessageService, AFailedSequenceLeavesNothingBehind)
{
    Channel channel;
    channel.stream->incoming = {chunk(1, false, "{\"a\":"), chunk(2, true, "1}"),
                                chunk(3, false, "{\"b\""), chunk(3, true, ":2}")};
    EXPECT_EQ(failureOf([&] { channel.service->receive(); }), kPrefix + "MsgNo has changed.");
    EXPECT_EQ(MessageService::serialize(channel.service->receive()), "{\"b\":2}");
}

TEST(ChunkedMessageService, CarriesMultiMegabyteMessagesThroughFramesBothWays)
{
    // Multi-byte characters everywhere, so that cuts meet them; quotes and
    // backslashes make the chunk frames longer than their pieces.
    std::string data;
    while (data.size() < 6 * kPiece) {
        // The last e of the word is written \x65, since a hex escape takes in the hex digits that
        // follow it: \x9fe would be one number too large for a char.
        data += "Gr\xc3\xbc\xc3\x9f\x65 \xe2\x82\xac\xf0\x9f\x98\x80 \"q\" \\ ";
    }
    Json::Value event = makeEventMessage("upload", data);
    event["guiStatus"]["width"] = 400;

    // One file stands for the connection, used in turn by the two ends. It is declared before
    // them, so it is still open while they exist.
    MemoryFile wire;
    const auto sender = makeHeapObject<ChunkedMessageService>(
        makeHeapObject<StdBrowserIoStream>(-1, wire.fd()), nullptr);
    sender->send(event);

    ::lseek(wire.fd(), 0, SEEK_SET);
    // Both ends use the same descriptor and so the same file position, which the sender left at
    // the end; without the rewind the receiver would read nothing.
    const auto receiver = makeHeapObject<ChunkedMessageService>(
        makeHeapObject<StdBrowserIoStream>(wire.fd(), -1), nullptr);
    EXPECT_EQ(receiver->receive(), event);
    // End of input right after the message: the receiver consumed the frames to the last byte.
    EXPECT_EQ(failureOf([&] { receiver->receive(); }), kPrefix + "Browser disconnected (EOF)");
}

TEST(ChunkedMessageService, TracesTheCutAndEveryChunk)
{
    // The result body, which the whole message's line hides, must not stand
    // in the lines of its chunks either.
    std::string body = "UmV0dXJuQ29kZT0w";
    // Both parts are 16 bytes long, so the body ends at exactly kPiece = 819200 bytes. With the
    // event around it the text is a little longer than one piece and makes two.
    while (body.size() < kPiece) {
        body += "QWRkaXRpb25hbA==";
    }
    Json::Value data(Json::objectValue);
    data["data"] = body;
    const Json::Value post = makeEventMessage("sendHttpPostRequest", data);
    const size_t size = MessageService::serialize(post).size();

    Channel channel;
    channel.service->send(post);
    const SentChunks sent = chunksOf(channel.stream->written);
    ASSERT_EQ(sent.pieces.size(), 2u);
    // The order matters: the whole message's line, the notice of the cut, then for each chunk its
    // count within the message, starting at 1, and its frame. That count is not msgNo, which
    // depends on earlier sends.
    const std::vector<std::string> expected = {
        "DBG Sending message to browser: length=" + std::to_string(size) +
            ", Message={\"eventData\":{\"data\":\"(hidden, " + std::to_string(body.size()) +
            " characters)\"},\"eventName\":\"sendHttpPostRequest\"}",
        "DBG Message too long (" + std::to_string(size) +
            " > 819200 Byte). Sending message in chunks.",
        "DBG Sending chunk message 1",
        chunkLine(kSending, channel.stream->written[0].size(), sent.msgNo, false,
                  sent.pieces[0].size()),
        "DBG Sending chunk message 2",
        chunkLine(kSending, channel.stream->written[1].size(), sent.msgNo, true,
                  sent.pieces[1].size()),
    };
    EXPECT_EQ(channel.logger->lines, expected);
}

TEST(ChunkedMessageService, TracesEachIncomingChunkByItsFrameAndTheJoinedMessageAsAWholeOne)
{
    const std::string start =
        R"({"eventData":{"inputParameters":{"additionalpostdata":"tok-Q7xZ9",)"
        R"("type":"x"}},"eventName":"startPlugin"})";
    // Leaves tok- at the end of the first chunk and Q7xZ9 at the start of the second, where no
    // member name precedes it to show that it has to be hidden.
    const size_t cut = start.find("Q7xZ9");
    const std::vector<std::string> frames = {chunk(5, false, start.substr(0, cut)),
                                             chunk(5, true, start.substr(cut))};
    Channel channel;
    channel.stream->incoming.assign(frames.begin(), frames.end());
    EXPECT_EQ(channel.service->receive()["eventName"], "startPlugin");

    // The line a whole message of the joined text gets.
    const auto whole = makeHeapObject<MemoryBrowserIoStream>();
    // The expected last line comes from a plain MessageService given the same text, so the test
    // holds both services to one form without spelling it out.
    const auto wholeLogger = makeHeapObject<RecordingLogger>();
    whole->incoming.push_back(start);
    makeHeapObject<MessageService>(whole, wholeLogger)->receive();
    ASSERT_EQ(wholeLogger->lines.size(), 1u);

    const std::vector<std::string> expected = {
        chunkLine(kReceiving, frames[0].size(), 5, false, cut),
        chunkLine(kReceiving, frames[1].size(), 5, true, start.size() - cut),
        wholeLogger->lines[0],
    };
    EXPECT_EQ(channel.logger->lines, expected);
    EXPECT_FALSE(channel.logger->anyLineContains("tok")) << expected[2];
    EXPECT_FALSE(channel.logger->anyLineContains("Q7x"));
}

TEST(ChunkedMessageService, AMaskedMessageIsWrittenWholeAndTracedOnlyInItsMaskedForm)
{
    // Once as a single frame and once in two chunks; the chunk lines must not bring back what the
    // masked line left out.
    for (const size_t size : {size_t{200}, kPiece + 1}) {
        SCOPED_TRACE(size);
        Channel channel;
        const Json::Value event = eventOfSize(size, "TAN: 1234567 ");
        channel.service->sendMasked(event, makeEventMessage("e", "(hidden)"));
        std::string written;
        // The frames are joined as written, not decoded. That is enough for the search: the text
        // stands near the start of the first frame and has nothing to escape.
        for (const std::string& frame : channel.stream->written) {
            written += frame;
        }
        EXPECT_NE(written.find("TAN: 1234567"), std::string::npos);
        ASSERT_FALSE(channel.logger->lines.empty());
        EXPECT_EQ(channel.logger->lines[0],
                  "DBG Sending message to browser: length=" + std::to_string(size) +
                      ", Message={\"eventData\":\"(hidden)\",\"eventName\":\"e\"}");
        for (const std::string& line : channel.logger->lines) {
            EXPECT_EQ(line.find("1234567"), std::string::npos) << line;
        }
    }
}

TEST(ChunkedMessageService, TypedInputCutBetweenChunksStaysOutOfTheTrace)
{
    const std::string click =
        "{\"eventData\":{\"buttonName\":\"button1\",\"editBoxText\":\"4711\"},"
        "\"eventName\":\"buttonClick\"}";
    // The name has 11 letters and three characters of punctuation follow, so the digits start at
    // name + 14. The cut at name + 15 thus leaves the 4 in the first chunk and 711 in the second.
    const size_t name = click.find("editBoxText");
    // Cuts inside the member name, and between the name and the PIN.
    for (const size_t cut : {name + 4, name + 11, name + 15}) {
        Channel channel;
        channel.stream->incoming = {chunk(9, false, click.substr(0, cut)),
                                    chunk(9, true, click.substr(cut))};
        EXPECT_EQ(channel.service->receive()["eventData"]["editBoxText"], "4711");
        EXPECT_FALSE(channel.logger->anyLineContains("47")) << cut;
        EXPECT_FALSE(channel.logger->anyLineContains("11\\\"")) << cut;
        // The joined click is traced by its length alone, with no message text, and the chunk
        // lines give only lengths for the content.
        const std::vector<std::string> expected = {
            chunkLine(kReceiving, chunk(9, false, click.substr(0, cut)).size(), 9, false, cut),
            chunkLine(kReceiving, chunk(9, true, click.substr(cut)).size(), 9, true,
                      click.size() - cut),
            "DBG Receiving message from browser: length=" + std::to_string(click.size()),
        };
        EXPECT_EQ(channel.logger->lines, expected) << cut;
    }
}

TEST(ChunkedMessageService, TheRestOfATypedTextThatAWholeMessageCutOffStaysOutOfTheTrace)
{
    const std::string click =
        "{\"eventData\":{\"buttonName\":\"button1\",\"editBoxText\":\"8462051937\"},"
        "\"eventName\":\"buttonClick\"}";
    // The first chunk ends in 8462, and the rest starts with 051937, cut loose from the member
    // name that marks it as typed.
    const size_t cut = click.find("8462") + 4;
    const std::string rest = click.substr(cut);
    Channel channel;
    // The first receive() takes two frames, as the whole message ends the gathering of number 9.
    // The second takes the empty chunk and the rest, which the service joins as if they were a
    // message.
    channel.stream->incoming = {chunk(9, false, click.substr(0, cut)),
                                "{\"eventName\":\"getNativeHostInfo\"}", chunk(9, false, ""),
                                chunk(9, true, rest), chunk(10, true, "{\"a\":\"b\"}")};
    EXPECT_EQ(channel.service->receive()["eventName"], "getNativeHostInfo");
    // The rest is no message of its own; whatever it reads as, its text
    // stays out.
    try {
        channel.service->receive();
    } catch (const BrowserCommunicationException&) {
    }
    ASSERT_GE(channel.logger->lines.size(), 5u);
    EXPECT_EQ(channel.logger->lines[4],
              "DBG Receiving message from browser: length=" + std::to_string(rest.size()));
    EXPECT_FALSE(channel.logger->anyLineContains("0519"));
    // A message of another number is traced again.
    EXPECT_EQ(MessageService::serialize(channel.service->receive()), "{\"a\":\"b\"}");
    EXPECT_TRUE(channel.logger->anyLineContains("Message={\"a\":\"b\"}"));
}

TEST(ChunkedMessageService, ATypedFrameNestedTooDeepIsAParseErrorTracedByItsLengthAlone)
{
    // The text cannot be parsed, so there are no decoded names to tell the trace what to hide; the
    // line is still written, with the length only.
    const std::string frame = R"({"editBoxText":"4711","x":)" + nestedArrays(1001) + "}";
    Channel channel;
    channel.stream->incoming = {frame};
    EXPECT_EQ(failureOf([&] { channel.service->receive(); }), kPrefix + "Parse error");
    EXPECT_EQ(channel.logger->lines,
              std::vector<std::string>{"DBG Receiving message from browser: length=" +
                                       std::to_string(frame.size())});
}

TEST(ChunkedMessageService, ChunkFramesAreTheWritersTextCutWhereverEscapesMeetABorder)
{
    // Escapes and multi-byte characters repeated so that piece borders
    // fall on each byte of them as the lead shifts them along.
    const std::string fill = "abcdefg\x01\xf0\x9f\x98\x80\"\\\xc3\xa4\n";
    // One fill is 17 bytes in the data and 25 in the serialized text, as \x01 becomes 6 bytes and
    // the quote, backslash and line break 2 each. Each lead moves all of it by so many bytes
    // against the piece borders.
    for (const size_t lead : {0, 1, 2, 3, 5}) {
        SCOPED_TRACE(lead);
        std::string data(lead, 'y');
        while (data.size() < 2600000) {
            data += fill;
        }
        Channel channel;
        const Json::Value event = makeEventMessage("e", data);
        channel.service->send(event);

        const std::string text = MessageService::serialize(event);
        const SentChunks sent = chunksOf(channel.stream->written);
        ASSERT_GE(sent.pieces.size(), 3u);
        // Repeats the service's cutting on the plain text: pieceLength gives the next piece of
        // what is left, and the piece that takes all of it is the last. Each frame must then equal
        // what the library writes for that piece.
        std::string_view rest(text);
        for (size_t i = 0; i < channel.stream->written.size(); ++i) {
            const size_t length = ChunkedMessageService::pieceLength(rest);
            const bool last = length == rest.size();
            ASSERT_EQ(channel.stream->written[i], chunk(sent.msgNo, last, rest.substr(0, length)))
                << i;
            rest.remove_prefix(length);
        }
        EXPECT_TRUE(rest.empty());
    }
}

TEST(ChunkedMessageService, ACharacterCutBetweenItsHalvesIsReadAsTheWholeMessageWouldBe)
{
    const std::u16string head = u"{\"eventData\":{\"text\":\"A";
    const std::u16string tail = u"B\"},\"eventName\":\"e\"}";
    // Two units in UTF-16, 0xD83D and 0xDE00. Cuts count such units, so high + 1 lies between the
    // halves; in the long text the 5000 letters move that place to high + 5001.
    const std::u16string smile = u"\U0001F600";
    const size_t high = head.size(); // where the character's first half stands
    const std::u16string longText(5000, u'x');
    const struct {
        const char* name;
        std::u16string text; // the message's serialized text
        std::vector<size_t> cuts;
        bool upperHex = false;
    } cases[] = {
        {"cut before the halves", head + smile + tail, {high}},
        {"cut between the halves", head + smile + tail, {high + 1}},
        {"cut after the halves", head + smile + tail, {high + 2}},
        {"halves in upper-case hex", head + smile + tail, {high + 1}, true},
        {"an empty piece between the halves", head + smile + tail, {high + 1, high + 1}},
        {"pieces of one half each", head + smile + tail, {high, high + 1, high + 2}},
        {"two characters, each cut", head + smile + smile + tail, {high + 1, high + 3}},
        {"a long text", head + longText + smile + tail, {high + 5001}},
        {"a lone half at the very end", head + smile.substr(0, 1), {high}},
        {"a first half before no second", head + smile.substr(0, 1) + tail, {high + 1}},
        {"a first half inside a piece", head + smile.substr(0, 1) + tail, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The message sent whole, read by the JSON library.
        const std::optional<Json::Value> expected = libraryValue(browserUtf8(c.text, false));
        Channel channel;
        const std::vector<std::string> frames = browserChunks(c.text, c.cuts, 4, c.upperHex);
        channel.stream->incoming.assign(frames.begin(), frames.end());
        // The library sets the result: where it refuses the whole text, as with the entry that
        // ends inside a string, the chunks have to fail too.
        if (expected) {
            EXPECT_EQ(channel.service->receive(), *expected);
        } else {
            EXPECT_EQ(failureOf([&] { channel.service->receive(); }), kPrefix + "Parse error");
        }
        EXPECT_TRUE(channel.stream->incoming.empty());
    }
}

TEST(ChunkedMessageService, ASecondHalfWithoutItsFirstIsRefusedNotReplaced)
{
    // The JSON library would read the lone escape into bytes that are no
    // UTF-8; the browser never sends the half alone but for a cut.
    const std::u16string text =
        u"{\"eventName\":\"A" + std::u16string(1, char16_t{0xDE00}) + u"B\"}";
    // The half stands at position 15: a cut at 15 makes it open the second piece, one at 16 makes
    // it close the first.
    for (const size_t cut : {size_t{15}, size_t{16}}) {
        Channel channel;
        const std::vector<std::string> frames = browserChunks(text, {cut}, 2);
        channel.stream->incoming.assign(frames.begin(), frames.end());
        EXPECT_EQ(failureOf([&] { channel.service->receive(); }), kPrefix + "Parse error") << cut;
    }
}

TEST(ChunkedMessageService, AWholeMessageDropsAHalfJoinedOneThatEndedInAHalf)
{
    Channel channel;
    const std::u16string text = u"{\"eventName\":\"A\U0001F600B\"}";
    // Only the first of the two chunks is queued; it ends after the character's first half. A half
    // kept for the next piece has to go along with the text, or it would end up in front of later
    // input.
    channel.stream->incoming = {browserChunks(text, {16}, 3)[0], "{\"eventName\":\"stopPlugin\"}"};
    EXPECT_EQ(MessageService::serialize(channel.service->receive()),
              "{\"eventName\":\"stopPlugin\"}");
}

TEST(ChunkedMessageService, AHiddenParameterIsMaskedByTheNameTheReaderDecodesWholeOrJoined)
{
    for (const HiddenMemberCase& c : hiddenMemberCases()) {
        SCOPED_TRACE(c.what);
        // Splits the value in the middle, for example into Q7xZ9k and P2mW4v, so each chunk holds
        // one part of it.
        const size_t cut = c.text.find(c.secret) + c.secret.size() / 2;
        const std::vector<std::vector<std::string>> sequences = {
            {c.text}, {chunk(3, false, c.text.substr(0, cut)), chunk(3, true, c.text.substr(cut))}};
        for (const std::vector<std::string>& frames : sequences) {
            Channel channel;
            channel.stream->incoming.assign(frames.begin(), frames.end());
            channel.service->receive();
            // Each chunk's frame line, then the joined message's.
            ASSERT_EQ(channel.logger->lines.size(), frames.size() == 1 ? 1 : frames.size() + 1);
            const std::string& line = channel.logger->lines.back();
            // Searching backwards from position 0 can match only at the very start, so this tests
            // for the prefix.
            EXPECT_EQ(line.rfind("DBG Receiving message from browser: length=" +
                                     std::to_string(c.text.size()) + ", Message=",
                                 0),
                      0u)
                << line;
            EXPECT_NE(line.find(c.shown), std::string::npos) << line;
            const size_t half = c.secret.size() / 2;
            // Both parts are looked for as well, since a chunk traced with its content would show
            // just one of them and a search for the whole value would miss it.
            for (const std::string& part :
                 {c.secret, c.secret.substr(0, half), c.secret.substr(half)}) {
                EXPECT_FALSE(channel.logger->anyLineContains(part)) << part;
            }
        }
    }
}

TEST(ChunkedMessageService, AChunkOfNoMessageBeingGatheredIsTracedWithoutItsContent)
{
    const std::string info = "{\"eventName\":\"getNativeHostInfo\"}";
    const std::string start = "{\"eventData\":{\"inputParameters\":{\"additionalpostdata\":\"";
    const std::string startEnd = "\"}},\"eventName\":\"startPlugin\"}";
    const std::string click = "{\"eventData\":{\"buttonName\":\"button1\",\"editBoxText\":\"";
    const std::string clickEnd = "\"},\"eventName\":\"buttonClick\"}";
    const std::string parseError = kPrefix + "Parse error";
    // While number 3 is gathered, a chunk of number 4 fails the call and is not kept. The next
    // chunk of number 4 then stands alone, is joined by itself and fails to parse, and its text
    // must not be traced. A whole message under the number just completed is still returned, but
    // also traced by its length only. The rest of number 1 stays hidden even after number 2 was
    // cut off or completed in between.
    const struct {
        const char* name;
        std::vector<std::string> frames;
        // What each receive() gives in turn: the message or the failure.
        std::vector<std::string> results;
        // The joined text of the stray chunks, traced by its length alone.
        std::string rest;
        std::vector<std::string> secrets;
    } cases[] = {
        {"a chunk after the last",
         {chunk(5, false, start), chunk(5, true, startEnd),
          chunk(5, true, "Q7xZ9kP2mW4v" + startEnd)},
         {"{\"eventData\":{\"inputParameters\":{\"additionalpostdata\":\"\"}},"
          "\"eventName\":\"startPlugin\"}",
          parseError},
         "Q7xZ9kP2mW4v" + startEnd,
         {"Q7xZ9k", "P2mW4v"}},
        {"a whole message after the last, under its number",
         {chunk(5, true, info), chunk(5, true, "{\"x\":\"Q7xZ9kP2mW4v\"}")},
         {info, "{\"x\":\"Q7xZ9kP2mW4v\"}"},
         "{\"x\":\"Q7xZ9kP2mW4v\"}",
         {"Q7xZ9k", "P2mW4v"}},
        {"the rest of a message cut off before another one was cut off",
         {chunk(1, false, start + "Q7xZ9k"), info, chunk(2, false, "{\"eventName\":\"stop"), info,
          chunk(1, true, "P2mW4v" + startEnd)},
         {info, info, parseError},
         "P2mW4v" + startEnd,
         {"Q7xZ9k", "P2mW4v"}},
        {"the rest of a cut-off message refused while another one is gathered",
         {chunk(1, false, start + "Q7"), info, chunk(2, false, "{\"eventName\":\"stop"),
          chunk(1, false, "xZ9k"), chunk(1, true, "P2mW4v" + startEnd)},
         {info, kPrefix + "MsgNo has changed.", parseError},
         "P2mW4v" + startEnd,
         {"xZ9k", "P2mW4v"}},
        {"a message cut off by a whole one, then another completed, then its rest",
         {chunk(1, false, start + "Q7xZ9k"), info, chunk(2, true, info),
          chunk(1, true, "P2mW4v" + startEnd)},
         {info, info, parseError},
         "P2mW4v" + startEnd,
         {"Q7xZ9k", "P2mW4v"}},
        {"typed text cut off by a whole message, then another completed, then its rest",
         {chunk(9, false, click + "Kx84"), info, chunk(10, true, info),
          chunk(9, true, "Pq62Tm51" + clickEnd)},
         {info, info, parseError},
         "Pq62Tm51" + clickEnd,
         {"Kx84", "Pq62Tm51"}},
        {"a refused chunk, then its rest",
         {chunk(3, false, "{\"eventName\":\"e\",\"x\":\""), chunk(4, false, start + "Q7xZ9k"),
          chunk(4, true, "P2mW4v" + startEnd)},
         {kPrefix + "MsgNo has changed.", parseError},
         "P2mW4v" + startEnd,
         {"Q7xZ9k", "P2mW4v"}},
        {"a refused chunk of typed text, then its rest",
         {chunk(3, false, "{\"eventName\":\"e\",\"x\":\""), chunk(4, false, click + "Kx84"),
          chunk(4, true, "Pq62Tm51" + clickEnd)},
         {kPrefix + "MsgNo has changed.", parseError},
         "Pq62Tm51" + clickEnd,
         {"Kx84", "Pq62Tm51"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Channel channel;
        channel.stream->incoming.assign(c.frames.begin(), c.frames.end());
        // One receive() for each result; a failure is a result like any other, and the next call
        // goes on with the frames that remain.
        for (const std::string& expected : c.results) {
            std::string result;
            try {
                result = MessageService::serialize(channel.service->receive());
            } catch (const BrowserCommunicationException& e) {
                result = e.getMessage();
            }
            EXPECT_EQ(result, expected);
        }
        EXPECT_TRUE(channel.stream->incoming.empty());
        const std::vector<std::string>& lines = channel.logger->lines;
        // Compares whole lines, so a line with the same length and a message after it does not
        // count.
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            "DBG Receiving message from browser: length=" +
                                std::to_string(c.rest.size())),
                  lines.end());
        for (const std::string& secret : c.secrets) {
            EXPECT_FALSE(channel.logger->anyLineContains(secret)) << secret;
        }
    }
}
