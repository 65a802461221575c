/*
 * Holds the LargeTextJson reader and writer to the results of the plain JSON path, with no
 * expected output written out by hand. For writing, a value goes through LargeTextJson::write and
 * must match libraryText byte for byte. For reading, the same text goes to
 * MessageService::tryParse and LargeTextJson::read, which must agree on acceptance and on the
 * value. The generated texts are deterministic, so a failure repeats with the same bytes.
 */
#include "LargeTextJson.h"

#include "MessageService.h"

#include "LibraryJsonText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

using namespace ZeroradaRudazazUdozar;

namespace {

// Lengths below are expressed through this limit, so the cases move with it. kLong - 1 and kLong
// lie on its two sides, and the tests count kLong itself as long.
constexpr size_t kLong = LargeTextJson::kLongText;

// A long text that holds every byte, escaped and not, the odd ones among
// long runs of plain ones.
std::string everyByte(size_t length)
{
    std::string text;
    text.reserve(length);
    for (size_t i = 0; text.size() < length; ++i) {
        // Every 61st position takes the next byte value, the others a letter: position 0 holds
        // byte 0, position 61 byte 1, the quote (34) stands at 2074 and the backslash (92) at
        // 5612. Byte 255 comes at 15555, so a shorter text does not reach all values.
        text += static_cast<char>(i % 61 == 0 ? (i / 61) % 256 : 'A' + i % 26);
    }
    return text;
}

std::string base64Like(size_t length)
{
    const char* const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text(length, 'A');
    for (size_t i = 0; i < length; ++i) {
        // 7919 leaves 47 modulo 64, an odd step, so each block of 64 runs through the whole
        // alphabet, and i / 64 shifts each block by one. Position 0 gives A, 1 gives v, 64 gives
        // B.
        text[i] = alphabet[(i * 7919 + i / 64) % 64];
    }
    return text;
}

// The pieces one after the other.
std::string joined(std::initializer_list<std::string_view> pieces)
{
    // The views only borrow their characters. A temporary passed in the call lives until the full
    // expression ends, and the result is a copy of its own.
    std::string text;
    for (const std::string_view piece : pieces) {
        text += piece;
    }
    return text;
}

Json::Value textValue(const std::string& bytes)
{
    // The end pointer carries the length. A bare char pointer would stop at the first zero byte,
    // which everyByte puts at position 0.
    return Json::Value(bytes.data(), bytes.data() + bytes.size());
}

void expectWrittenAsTheLibraryWrites(const Json::Value& value)
{
    EXPECT_EQ(LargeTextJson::write(value), NativeServiceTest::libraryText(value));
}

// The reader gives what the library gives for the same text, and leaves
// nothing of the text behind beyond what it still holds.
void expectReadAsTheLibraryReads(const std::string& text)
{
    Json::Value expected;
    const bool parsed = MessageService::tryParse(text, expected);
    std::string consumed = text;
    // Taken before the read, which may shorten the string. The check below covers the bytes
    // between the new size and this one; with an unchanged size it covers none.
    const size_t before = consumed.size();
    Json::Value value;
    ASSERT_EQ(LargeTextJson::read(consumed, value), parsed) << text.substr(0, 200);
    if (parsed) {
        EXPECT_TRUE(value == expected) << text.substr(0, 200);
    }
    const std::string rest(consumed.data() + consumed.size(), before - consumed.size());
    EXPECT_EQ(rest.find_first_not_of('\0'), std::string::npos);
}

} // namespace

TEST(LargeTextJson, WritesMessagesWithLongTextsAsTheLibraryDoes)
{
    Json::Value message(Json::objectValue);
    message["eventName"] = "sendHttpPostRequest";
    message["eventData"]["data"] = base64Like(3 * kLong + 7);
    message["eventData"]["url"] = "https://bank.example/ebics";
    message["eventData"]["text"] = textValue(everyByte(2 * kLong));
    message["eventData"]["list"][0] = textValue(everyByte(kLong));
    message["eventData"]["list"][1] = 7;
    message["eventData"]["list"][2] = base64Like(kLong - 1);
    message["eventData"]["list"][3] = -2.5;
    message["eventData"]["list"][4] = Json::Value(Json::objectValue);
    message["eventData"]["list"][5] = Json::Value();
    message["eventData"]["list"][6] = true;
    // 2^63 is one above the largest signed 64-bit number, so it comes out right only as unsigned.
    message["eventData"]["list"][7] = Json::Value(Json::UInt64(1) << 63);
    message[everyByte(kLong + 3)] = "a long name";
    expectWrittenAsTheLibraryWrites(message);
    expectWrittenAsTheLibraryWrites(textValue(everyByte(kLong)));
    expectWrittenAsTheLibraryWrites(Json::Value(base64Like(kLong * 5)));
}

TEST(LargeTextJson, WritesMessagesWithoutLongTextsAsTheLibraryDoes)
{
    Json::Value message(Json::objectValue);
    message["eventName"] = "setControls";
    message["eventData"]["text"] = everyByte(kLong - 1);
    expectWrittenAsTheLibraryWrites(message);
    expectWrittenAsTheLibraryWrites(Json::Value(Json::arrayValue));
    expectWrittenAsTheLibraryWrites(Json::Value(3));
}

// A text of the message that holds a marker's own quoted form leaves the
// whole message to the library.
TEST(LargeTextJson, WritesAMessageThatHoldsAMarkersFormAsTheLibraryDoes)
{
    Json::Value message(Json::objectValue);
    message["a"] = base64Like(kLong);
    message["b"] = textValue(std::string("\x1f long text 0\x1f"));
    message["c"] = textValue(joined({everyByte(kLong), "\x1f long text 0\x1f"}));
    expectWrittenAsTheLibraryWrites(message);
}

TEST(LargeTextJson, ReadsMessagesWithLongTextsAsTheLibraryDoes)
{
    Json::Value message(Json::objectValue);
    message["eventName"] = "receiveHttpPostResponse";
    message["eventData"]["data"] = base64Like(3 * kLong + 7);
    message["eventData"]["text"] = textValue(everyByte(2 * kLong));
    message["eventData"]["list"][0] = textValue(everyByte(kLong));
    message["eventData"]["list"][1] = 7;
    message["eventData"]["list"][2] = base64Like(kLong - 1);
    message[everyByte(kLong + 3)] = base64Like(kLong);
    expectReadAsTheLibraryReads(MessageService::serialize(message));
    expectReadAsTheLibraryReads(MessageService::serialize(textValue(everyByte(kLong))));

    // Blanks around the tokens, escapes the writer does not write.
    const std::string data = base64Like(kLong);
    std::string text = " {\n\t\"data\" :\r \"";
    text += data;
    // These 26 characters stand for 10 bytes: a slash, two bytes for U+00E4, three for U+20AC, a
    // zero byte inside the text, then backspace, form feed and tab.
    text += "\\/\\u00e4\\u20ac\\u0000\\b\\f\\t\" , \"b\" : [ \"";
    text += data;
    text += "\" ] }\n";
    expectReadAsTheLibraryReads(text);
}

TEST(LargeTextJson, ReadsWhatItLeavesToTheLibraryAsTheLibraryDoes)
{
    const std::string data = base64Like(kLong);
    const std::vector<std::string> texts = {
        // Surrogates, paired and not (mended to U+FFFD).
        joined({"{\"a\":\"", data, "\\ud83d\\udcc4\"}"}),
        joined({"{\"a\":\"", data, "\\ud83d\",\"b\":\"", data, "\"}"}),
        joined({"{\"a\":\"", data, "\",\"b\":\"\\udcc4\"}"}),
        // Comments.
        joined({"{\"a\":\"", data, "\" /* note */ }"}),
        joined({"// note\n{\"a\":\"", data, "\"}"}),
        // Escapes JSON does not know, texts that do not end.
        joined({"{\"a\":\"", data, "\\x\"}"}),
        joined({"{\"a\":\"", data, "\\u12\"}"}),
        joined({"{\"a\":\"", data, "\\"}),
        joined({"{\"a\":\"", data}),
        // No JSON around long texts.
        joined({"{\"a\":\"", data, "\" \"b\"}"}),
        joined({"{\"a\" \"", data, "\"}"}),
        joined({"[\"", data, "\",]"}),
        joined({"{\"a\":\"", data, "\""}),
        joined({"\"", data, "\" trailing"}),
        // A member given twice: the last one counts.
        joined({"{\"a\":\"", data, "\",\"a\":\"short\"}"}),
        joined({"{\"a\":\"short\",\"a\":\"", data, "x\"}"}),
    };
    for (const std::string& text : texts) {
        // A failed ASSERT in the helper leaves only the helper, so the remaining texts still run.
        expectReadAsTheLibraryReads(text);
    }
}
