/*
 * Checks a JSON reader for a restricted form of JSON against the JSON library's own reader. One
 * test feeds fixed and randomly generated texts through both readers and wants equal values. The
 * other feeds texts outside that form and wants a refusal that leaves the input string unchanged.
 * The generator must therefore produce only what the plain reader takes, since a refusal of a
 * generated text counts as a failure.
 */
#include "PlainJsonReader.h"

#include "MessageService.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;

namespace {

// What the JSON library's reader makes of a text the plain reader takes.
void expectAsTheLibraryReads(const std::string& text)
{
    Json::Value expected;
    // A failed ASSERT returns from this helper only, so the calling loop still goes on to its next
    // text.
    ASSERT_TRUE(MessageService::tryParse(text, expected)) << text;
    // The reader gets its own copy, so the failure messages below print the text as it was given.
    std::string own = text;
    Json::Value value;
    ASSERT_TRUE(PlainJsonReader::read(own, value)) << text;
    EXPECT_EQ(value, expected) << text;
    EXPECT_EQ(MessageService::serialize(value), MessageService::serialize(expected)) << text;
}

// A text of the plain form: nested objects and arrays, texts with every
// escape but surrogates and raw bytes of every value, integers, literals,
// names given twice, blanks between the tokens.
std::string randomPlainText(std::mt19937& random, int depth)
{
    const char* const blanks[] = {"", " ", "\t", "\r\n", "  "};
    const auto blank = [&] { return std::string(blanks[random() % 5]); };
    // From depth 5 on only the four scalar cases can be drawn, which ends the recursion:
    // containers nest at most five deep, at depths 0 to 4.
    switch (random() % (depth > 4 ? 4 : 6)) {
    case 0: {
        std::string text = "\"";
        const char* const escapes[] = {"\\\"", "\\\\", "\\/",     "\\b",     "\\f",     "\\n",
                                       "\\r",  "\\t",  "\\u0041", "\\u00e4", "\\u20AC", "\\u0000"};
        const int count = static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i) {
            const unsigned byte = random() % 256;
            // About one draw in four adds an escape. Otherwise the raw byte is added, except that
            // a quote or backslash is dropped, so fewer than `count` characters may result.
            if (random() % 4 == 0) {
                text += escapes[random() % 12];
            } else if (byte != '"' && byte != '\\') {
                text += static_cast<char>(byte);
            }
        }
        return text + "\"";
    }
    case 1:
        // Shifts the unsigned 32-bit draw into the signed range: 0 becomes -2147483648 and
        // 4294967295 becomes 2147483647.
        return std::to_string(static_cast<int64_t>(random()) - (int64_t{1} << 31));
    case 2: {
        const char* const literals[] = {"true", "false", "null", "0", "-0", "123456789012345678"};
        return literals[random() % 6];
    }
    case 3: {
        std::string text(1, '"');
        text.append(random() % 20, 'x');
        return text + '"';
    }
    case 4: {
        std::string text(1, '[');
        text += blank();
        const int count = static_cast<int>(random() % 6);
        for (int i = 0; i < count; ++i) {
            // The comma goes before each element but the first, as a trailing comma would make the
            // plain reader refuse the text.
            if (i > 0) {
                text += ',';
                text += blank();
            }
            text += randomPlainText(random, depth + 1);
            text += blank();
        }
        return text + "]";
    }
    default: {
        std::string text(1, '{');
        text += blank();
        const int count = static_cast<int>(random() % 6);
        // Five names for up to five members make repeats frequent. None holds an escape, because
        // the plain reader leaves escaped names to the library.
        const char* const names[] = {"a", "b", "eventData", "", "\xc3\xa4"};
        for (int i = 0; i < count; ++i) {
            if (i > 0) {
                text += ',';
                text += blank();
            }
            text += '"';
            text += names[random() % 5];
            text += '"';
            text += blank();
            text += ':';
            text += blank();
            text += randomPlainText(random, depth + 1);
            text += blank();
        }
        return text + "}";
    }
    }
}

} // namespace

TEST(PlainJsonReader, ReadsPlainTextsAsTheLibraryReadsThem)
{
    for (const std::string& text : std::vector<std::string>{
             R"({"eventData":{"data":"QUJD","url":"https://bank.example/"},"eventName":"x"})",
             " \r\n\t{ \"a\" : [ 1 , -2 , true , false , null , [ ] , { } ] } \n",
             R"({"a":1,"a":{"b":2},"b":[],"a":"last"})",
             R"("a\"b\\c\/d\be\ff\ng\rh\ti\u0041\u00e4\u20ac\u0000")",
             "\"raw \xc3\xa4\xff\x01 bytes\"",
             "[123456789012345678,-123456789012345678,0,-0]",
             "[[[[[[[[[[\"deep\"]]]]]]]]]]",
         }) {
        expectAsTheLibraryReads(text);
    }
    // The fixed seed gives the same texts on each run, so a failure can be reproduced.
    std::mt19937 random(46);
    for (int i = 0; i < 2000; ++i) {
        expectAsTheLibraryReads(randomPlainText(random, 0));
    }
}

// Every other text is left to the library's reader, untouched.
TEST(PlainJsonReader, LeavesEveryOtherTextToTheLibrary)
{
    // Some of these are valid JSON outside the plain form, such as fractions, exponents, surrogate
    // pairs and 19-digit integers; others are malformed.
    for (const std::string& text : std::vector<std::string>{
             "/* c */ {}",
             "{} // c",
             "[1.5]",
             "[1e3]",
             "[007]",
             "[1234567890123456789]",
             "[\"\\ud83d\\ude00\"]",
             "[\"\\ude00\"]",
             "[\"\\x\"]",
             "[\"\\u00g1\"]",
             "{\"a\\u0041\":1}",
             "[1,]",
             "{\"a\":1,}",
             "{\"a\" 1}",
             "[1 2]",
             "[truex]",
             "[-]",
             "[\"open]",
             "{\"a\":1} x",
             "[1]]",
             "\xef\xbb\xbf{}",
             "",
             "  ",
             "{'a':1}",
             std::string(201, '[') + std::string(201, ']'),
         }) {
        std::string own = text;
        Json::Value value;
        EXPECT_FALSE(PlainJsonReader::read(own, value)) << text;
        // Holds even where the fault comes last, as in `{"a":1} x`: the library's reader needs the
        // original text after a refusal.
        EXPECT_EQ(own, text);
    }
}
