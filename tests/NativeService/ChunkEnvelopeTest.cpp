/*
 * Checks the shortcut that reads and writes chunk frames without the JSON library against that
 * library itself. For reading, accepted texts go through both ChunkEnvelope::read and
 * byJsonReader, and the fields are compared one by one; a second list holds texts that read has to
 * turn down. For writing, the quoted text, the table of quoted widths and whole frames are
 * compared with what the library writes for the same value. The expected output thus comes from
 * the library and is not spelled out by hand.
 */
#include "ChunkEnvelope.h"

#include "MessageService.h"

#include "LibraryJsonText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;

namespace {

// What the JSON reader makes of the same text, in the envelope's terms.
struct Reading {
    // Stays false when the text is refused or is no object, so a text that both sides merely fail
    // to read cannot pass as equal.
    bool chunk = false;
    ChunkEnvelope envelope;
};

// Parses the whole text and then applies a type test to each member that the envelope records; a
// member that fails its test gets false, 0 or an empty text.
Reading byJsonReader(const std::string& text)
{
    Reading reading;
    Json::Value message;
    if (!MessageService::tryParse(text, message) || !message.isObject()) {
        return reading;
    }
    // Looking up an absent member of this non-const value adds it as null, and null fails the type
    // tests below, so a missing member ends like one of the wrong type.
    const Json::Value& method = message["transferMethod"];
    reading.chunk = method.isString() && method.asString() == "chunked";
    const Json::Value& msgNo = message["msgNo"];
    // The parser takes 2147483648, but it does not fit an int: isInt() is false and the number
    // stays 0.
    reading.envelope.hasNumber = msgNo.isInt();
    reading.envelope.number = msgNo.isInt() ? msgNo.asInt() : 0;
    reading.envelope.hasLast = message["lastChunk"].isBool();
    reading.envelope.last = reading.envelope.hasLast && message["lastChunk"].asBool();
    const Json::Value& content = message["content"];
    reading.envelope.hasContent = content.isString();
    reading.envelope.content = content.isString() ? content.asString() : std::string();
    return reading;
}

void expectSameAsJsonReader(const std::string& text)
{
    ChunkEnvelope envelope;
    ASSERT_TRUE(ChunkEnvelope::read(text, envelope)) << text;
    const Reading reading = byJsonReader(text);
    EXPECT_TRUE(reading.chunk) << text;
    EXPECT_EQ(envelope.hasNumber, reading.envelope.hasNumber) << text;
    EXPECT_EQ(envelope.number, reading.envelope.number) << text;
    EXPECT_EQ(envelope.hasLast, reading.envelope.hasLast) << text;
    EXPECT_EQ(envelope.last, reading.envelope.last) << text;
    EXPECT_EQ(envelope.hasContent, reading.envelope.hasContent) << text;
    EXPECT_EQ(envelope.content, reading.envelope.content) << text;
}

// The bare member, with neither comma nor braces, so that a text can place it anywhere or hold it
// twice.
const std::string kMethod = R"("transferMethod":"chunked")";

} // namespace

// Chunks of the plain form are read without the JSON reader, and read as it
// reads them: members in any order, blanks, escapes, other members, and
// members of the wrong type that the channel then refuses.
TEST(ChunkEnvelope, PlainChunksReadAsTheJsonReaderReadsThem)
{
    const std::vector<std::string> texts = {
        R"({"content":"{\"a\":1}","lastChunk":true,"msgNo":7,"transferMethod":"chunked"})",
        " \t\r\n{ " + kMethod + " , \"msgNo\" : -12 ,\"lastChunk\":false,\"content\":\"x\" } \n",
        "{" + kMethod + R"(,"content":"\"\\\/\b\f\n\r\t\u0041\u00e4\u20ac\u0000","msgNo":0})",
        "{" + kMethod +
            R"(,"content":"M\u00fcller \u2013 )"
            "\xc3\xa4\xff"
            R"(","msgNo":1})",
        "{" + kMethod + R"(,"msgNo":2147483647,"lastChunk":true,"content":""})",
        "{" + kMethod + R"(,"msgNo":-2147483648,"lastChunk":false,"content":"a"})",
        "{" + kMethod + R"(,"msgNo":2147483648,"lastChunk":true,"content":"a"})",
        "{" + kMethod + R"(,"msgNo":"7","lastChunk":1,"content":"a"})",
        "{" + kMethod + R"(,"msgNo":null,"lastChunk":"true","content":null})",
        "{" + kMethod + R"(,"msgNo":-0,"lastChunk":true})",
        "{" + kMethod + R"(,"other":"\u0041","more":123,"flag":true,"none":null,"msgNo":3})",
        "{\"transferMethod\":\"chunk\\u0065d\",\"msgNo\":4,\"lastChunk\":true,\"content\":\"z\"}",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        expectSameAsJsonReader(text);
    }
}

// Everything outside the plain form is left to the JSON reader, which then
// decides; so are texts that are no chunk at all.
TEST(ChunkEnvelope, EveryOtherTextIsLeftToTheJsonReader)
{
    const std::vector<std::string> texts = {
        std::string(R"({"eventName":"buttonClick","eventData":{}})"),
        std::string(R"({"transferMethod":"Chunked","msgNo":1,"lastChunk":true,"content":"a"})"),
        std::string(R"({"transferMethod":7,"msgNo":1,"lastChunk":true,"content":"a"})"),
        std::string(R"({"msgNo":1,"lastChunk":true,"content":"a"})"),
        "/* c */{" + kMethod + R"(,"msgNo":1,"lastChunk":true,"content":"a"})",
        "{" + kMethod + R"(,"msgNo":1.0,"lastChunk":true,"content":"a"})",
        "{" + kMethod + R"(,"msgNo":1e0,"lastChunk":true,"content":"a"})",
        "{" + kMethod + R"(,"msgNo":007,"lastChunk":true,"content":"a"})",
        "{" + kMethod + R"(,"msgNo":12345678901,"lastChunk":true,"content":"a"})",
        "{" + kMethod + R"(,"msgNo":1,"lastChunk":true,"content":"\ud83d\ude00"})",
        "{" + kMethod + R"(,"msgNo":1,"lastChunk":true,"content":"\ude00"})",
        "{" + kMethod + R"(,"msgNo":1,"lastChunk":true,"content":"\x"})",
        "{" + kMethod + R"(,"msgNo":1,"lastChunk":true,"content":"\u00g1"})",
        "{" + kMethod + R"(,"msgNo":1,"lastChunk":true,"content":42})",
        "{" + kMethod + R"(,"msgNo":1,"lastChunk":true,"content":true})",
        "{" + kMethod + R"(,"msgNo":1,"lastChunk":true,"content":["a"]})",
        "{" + kMethod + R"(,"msgNo":1,"lastChunk":true,"content":{"a":1}})",
        "{" + kMethod + R"(,"msgNo":1,"msgNo":2,"lastChunk":true,"content":"a"})",
        "{" + kMethod + R"(,"msgNo":1,"lastChunk":true,"content":"a","content":"b"})",
        "{" + kMethod + "," + kMethod + "}",
        "{" + kMethod + R"(,"msgNo":1,"lastChunk":true,"content":"a",})",
        "{" + kMethod + R"(,"msgNo":1,"lastChunk":true,"content":"a"} trailing)",
        "{" + kMethod + R"(,"msgNo":1,"lastChunk":true,"content":"a")",
        "{" + kMethod + R"(,"msgNo":1,"lastChunk":true,"content":"a)",
        "{" + kMethod + R"(,"msgNo":1,"lastChunk":truex,"content":"a"})",
        "{" + kMethod + R"(,"msgNo":-,"lastChunk":true,"content":"a"})",
        "{" + kMethod + R"( "msgNo":1})",
        "\xef\xbb\xbf{" + kMethod + "}",
        "[" + kMethod + "]",
        "{\"transfer\\u004dethod\":1," + kMethod + "}",
        std::string(""),
    };
    for (const std::string& text : texts) {
        ChunkEnvelope envelope;
        EXPECT_FALSE(ChunkEnvelope::read(text, envelope)) << text;
    }
}

TEST(ChunkEnvelope, QuotesEveryByteAsTheJsonWriterDoes)
{
    // An int counter, since an unsigned char would wrap from 255 to 0 and the loop would not end.
    for (int byte = 0; byte < 256; ++byte) {
        // Long enough for the scans that pass over whole words.
        const std::string run(9, static_cast<char>(byte));
        std::string text;
        // Three runs of 9 bytes plus the 2 and 16 characters between them: 45 bytes.
        text.reserve(3 * run.size() + 18);
        text.append(run).append("ab").append(run).append("0123456789abcdef").append(run);
        std::string quoted;
        ChunkEnvelope::appendQuoted(quoted, text);
        EXPECT_EQ(quoted, NativeServiceTest::libraryText(Json::Value(text))) << byte;
        const std::string alone = NativeServiceTest::libraryText(Json::Value(run.substr(0, 1)));
        // The width leaves out the two enclosing quotes: a quote is written as four characters, so
        // its width is 2.
        EXPECT_EQ(ChunkEnvelope::quotedWidths()[static_cast<size_t>(byte)], alone.size() - 2)
            << byte;
    }
}

// The frame is the JSON writer's text of the chunk object, byte for byte.
TEST(ChunkEnvelope, WritesTheFrameAsTheJsonWriterWritesTheChunk)
{
    struct Case {
        std::string piece;
        bool last;
        int32_t number;
    };
    // The number at both ends of its range, an empty piece, text that needs quoting, and bytes
    // that are no UTF-8.
    const std::vector<Case> cases = {
        {"", false, std::numeric_limits<int32_t>::min()},
        {R"({"eventName":"x","eventData":{"a":"\"q\" \\ \n"}})", true, 1},
        {"M\xc3\xbcller \xe2\x82\xac \xf0\x9f\x93\x84 \xff\x01", false, 2147483647},
    };
    for (const Case& c : cases) {
        // The library keeps members sorted by name, so content comes first in the text whatever
        // the order of these assignments.
        Json::Value chunk(Json::objectValue);
        chunk["transferMethod"] = "chunked";
        chunk["msgNo"] = c.number;
        chunk["lastChunk"] = c.last;
        chunk["content"] = c.piece;
        std::string frame;
        ChunkEnvelope::writeFrame(frame, c.piece, c.last, c.number);
        EXPECT_EQ(frame, MessageService::serialize(chunk)) << c.piece;
    }
}
