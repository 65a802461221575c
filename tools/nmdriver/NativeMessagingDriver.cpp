/*
 * Turns JSON values into length-prefixed frames for a child process and turns its output back into
 * checked messages. On the way out, send() serializes, sendFrame() adds the length and the process
 * object writes the bytes, while sendChunked() passes through send() once for each piece. On the
 * way in, receiveFrame() cuts one frame from the buffered output, and receive() parses it and goes
 * on fetching frames until a chunked message is complete. The end of output is a normal result
 * only between messages; inside a frame or a chunked message it raises DriverError, as do broken
 * rules of the protocol.
 */
#include "nmdriver/NativeMessagingDriver.h"

#include <memory>
#include <utility>

namespace ZsTools {

namespace {

// The mere presence of the member "transferMethod" makes an object a chunk, whatever its value;
// receive() then checks the value and reports a wrong one as malformed.
bool isChunkObject(const Json::Value& value)
{
    return value.isObject() && value.isMember("transferMethod");
}

} // namespace

std::string makeFrame(std::string_view text)
{
    const auto length = static_cast<uint32_t>(text.size());
    std::string frame;
    frame.reserve(text.size() + 4);
    // Lowest byte first, independent of the machine's byte order: a text of 300 bytes (0x12C) gets
    // the length bytes 2C 01 00 00.
    for (int shift = 0; shift < 32; shift += 8) {
        frame.push_back(static_cast<char>((length >> shift) & 0xFF));
    }
    frame.append(text);
    return frame;
}

std::string toCompactJson(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["commentStyle"] = "None";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

Json::Value parseStrictJson(std::string_view text)
{
    Json::CharReaderBuilder builder;
    // This sets the whole group of strict settings, strictRoot among them, so the exception below
    // has to come after it.
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    builder["strictRoot"] = false; // the host sends objects; a test may echo any value
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) {
        throw DriverError("not a JSON text: " + errors);
    }
    return value;
}

bool isValidUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        uint32_t codePoint = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            codePoint = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            codePoint = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            codePoint = lead & 0x07;
        } else {
            return false;
        }
        // Checked before the continuation bytes are read, so a character cut off at the end of the
        // text is invalid and nothing past the end is touched.
        if (i + length > text.size()) {
            return false;
        }
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            // Each continuation byte adds six bits: E2 82 AC starts with 0x2, becomes 0x82 and
            // ends as 0x20AC.
            codePoint = codePoint << 6 | (next & 0x3F);
        }
        // Smallest code point that needs a sequence of the given length, indexed by that length.
        // It rejects overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes start at.
        // Surrogates and values above 0x10FFFF are refused with it.
        static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (codePoint < kSmallest[length] || codePoint > 0x10FFFF ||
            (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

// The program starts here. The options are moved into options_ first and read from there for
// process_, which relies on options_ being declared before process_ in the class.
NativeMessagingDriver::NativeMessagingDriver(const std::vector<std::string>& argv, Options options)
    : options_(std::move(options)), process_(argv, ChildProcess::Options{options_.stderrPath})
{
}

void NativeMessagingDriver::sendBytes(std::string_view bytes)
{
    process_.write(bytes, deadline());
}

void NativeMessagingDriver::sendFrame(std::string_view text)
{
    process_.write(makeFrame(text), deadline());
}

void NativeMessagingDriver::send(const Json::Value& message)
{
    sendFrame(toCompactJson(message));
}

size_t NativeMessagingDriver::sendChunked(const Json::Value& message, size_t pieceLength)
{
    // With a length of 0 the offset below would never advance.
    if (pieceLength == 0) {
        throw DriverError("a piece length of 0");
    }
    const std::string text = toCompactJson(message);
    // Taken once for the whole message, so that its chunks share it; messages sent whole use up no
    // number.
    const int32_t number = nextMessageNumber_++;
    size_t chunks = 0;
    for (size_t offset = 0; offset < text.size(); offset += pieceLength) {
        const size_t length = std::min(pieceLength, text.size() - offset);
        Json::Value chunk(Json::objectValue);
        chunk["transferMethod"] = "chunked";
        chunk["msgNo"] = number;
        // True only for the piece that reaches the end: 25 bytes in pieces of 10 go out as 10, 10
        // and 5, and only 20 + 5 equals 25.
        chunk["lastChunk"] = offset + length == text.size();
        chunk["content"] = Json::Value(text.data() + offset, text.data() + offset + length);
        send(chunk);
        ++chunks;
    }
    return chunks;
}

void NativeMessagingDriver::closeInput()
{
    process_.closeInput();
}

std::optional<std::string> NativeMessagingDriver::receiveFrame()
{
    // One deadline covers the length and the text of this frame; a chunked message gets a new one
    // for each of its frames.
    const auto until = deadline();
    while (process_.pending().size() < 4) {
        if (!process_.readMore(until)) {
            if (process_.pending().empty()) {
                return std::nullopt;
            }
            throw DriverError("the program's output ended inside a frame's length");
        }
    }
    const std::string_view head = process_.pending();
    uint32_t length = 0;
    // Builds the length from the highest byte down, the reverse of makeFrame(): 2C 01 00 00 gives
    // 0, 0, 1 and then 300.
    for (int k = 3; k >= 0; --k) {
        length = length << 8 | static_cast<unsigned char>(head[static_cast<size_t>(k)]);
    }
    // Judged by the length alone, before any waiting for the text, so an oversized frame is
    // refused without being collected.
    if (options_.maximumFrameLength != 0 && length > options_.maximumFrameLength) {
        throw DriverError("a frame of " + std::to_string(length) +
                          " bytes, longer than the browser accepts (" +
                          std::to_string(options_.maximumFrameLength) + ")");
    }
    while (process_.pending().size() < 4 + static_cast<size_t>(length)) {
        if (!process_.readMore(until)) {
            throw DriverError("the program's output ended inside a frame of " +
                              std::to_string(length) + " bytes");
        }
    }
    // The text is copied before consume() takes its bytes. The frame is taken even when the UTF-8
    // check then fails, so the next call starts at the following frame.
    std::string text(process_.pending().substr(4, length));
    process_.consume(4 + static_cast<size_t>(length));
    if (!isValidUtf8(text)) {
        throw DriverError("a frame that is not valid UTF-8");
    }
    return text;
}

std::optional<ReceivedMessage> NativeMessagingDriver::receive()
{
    std::optional<std::string> frame = receiveFrame();
    if (!frame) {
        return std::nullopt;
    }
    ReceivedMessage message;
    std::optional<int32_t> number;
    for (;;) {
        Json::Value value = parseStrictJson(*frame);
        message.frames.push_back(std::move(*frame));
        if (!isChunkObject(value)) {
            // A number is set once a first chunk has been read; from then on only further chunks
            // of that message may follow.
            if (number) {
                throw DriverError("a whole message inside chunked message " +
                                  std::to_string(*number));
            }
            message.text = message.frames.back();
            message.value = std::move(value);
            return message;
        }
        // Reading through a const reference matters: on a non-const value, operator[] would add
        // missing members as null and upset the count of four below.
        const Json::Value& fields = value;
        const Json::Value& msgNo = fields["msgNo"];
        const Json::Value& last = fields["lastChunk"];
        const Json::Value& content = fields["content"];
        if (fields["transferMethod"] != "chunked" || !msgNo.isInt() || !last.isBool() ||
            !content.isString() || fields.size() != 4) {
            throw DriverError("a malformed chunk: " + message.frames.back().substr(0, 200));
        }
        if (number && *number != msgNo.asInt()) {
            throw DriverError("message number changed from " + std::to_string(*number) + " to " +
                              std::to_string(msgNo.asInt()));
        }
        number = msgNo.asInt();
        message.text += content.asString();
        if (last.asBool()) {
            // Only the joined text has to be JSON; a single piece may end anywhere within it.
            message.value = parseStrictJson(message.text);
            return message;
        }
        frame = receiveFrame();
        if (!frame) {
            throw DriverError("the program's output ended inside chunked message " +
                              std::to_string(*number));
        }
    }
}

ReceivedMessage NativeMessagingDriver::receiveMessage()
{
    std::optional<ReceivedMessage> message = receive();
    if (!message) {
        throw DriverError("the program closed its output");
    }
    return std::move(*message);
}

ExitStatus NativeMessagingDriver::waitForExit()
{
    return process_.wait(deadline());
}

} // namespace ZsTools
