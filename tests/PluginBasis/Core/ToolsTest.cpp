/*
 * Pins the results of the Tools helpers and of the free Base64 and code page functions, for
 * ordinary input and for empty, malformed and overflowing input. Several tests are tables of input
 * and expected result run through one loop. Where a result can be had in two ways, as with whole
 * and sliced Base64 or compress and zlib's own uncompress, one checks the other. The tests share
 * no state. Random digits and the timestamp differ between runs, so they are checked by form,
 * spread and a time bracket.
 */
#include "Core/Tools.h"

#include "Common/Exceptions/RandomGeneratorException.h"
#include "Common/Exceptions/SimpleException.h"
#include "Core/Base64Decoder.h"
#include "Core/Base64Encoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <string>
#include <vector>
#include <zlib.h>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;

namespace {
// Builds a string from byte values; unlike a C string literal it does not end at a zero byte.
std::string bytes(std::initializer_list<int> values)
{
    std::string text;
    for (int v : values) {
        text.push_back(static_cast<char>(v));
    }
    return text;
}
} // namespace

TEST(Tools, NumberAndBooleanTexts)
{
    EXPECT_EQ(Tools::toString(-5L), "-5");
    EXPECT_EQ(Tools::toString(int32_t(2147483647)), "2147483647");
    EXPECT_EQ(Tools::toString(true), "true");
    EXPECT_EQ(Tools::toString(false), "false");
    // The width is fixed at eight digits, and a negative number shows its two's complement bits:
    // -1 gives 0xffffffff.
    EXPECT_EQ(Tools::toHexNumber(255), "0x000000ff");
    EXPECT_EQ(Tools::toHexNumber(-1), "0xffffffff");
    EXPECT_EQ(Tools::toHexNumber(int32_t(0x80000000)), "0x80000000");

    // The empty text counts as numeric because no character in it fails the test, yet toInt below
    // refuses it. A caller that needs a digit must check for empty text itself.
    EXPECT_TRUE(Tools::isNumeric(""));
    EXPECT_TRUE(Tools::isNumeric("0123456789"));
    EXPECT_FALSE(Tools::isNumeric("12a"));
    EXPECT_FALSE(Tools::isNumeric("-3"));

    // -1 means refused, whether for a sign, a blank, a letter, no digits at all or a value above
    // 2147483647. It cannot be mistaken for a parsed number, since texts with a minus sign are
    // refused as well.
    const struct {
        const char* text;
        int32_t value;
    } ints[] = {{"", -1},           {"-3", -1},
                {"007", 7},         {"12a", -1},
                {" 1", -1},         {"2147483647", 2147483647},
                {"2147483648", -1}, {"99999999999999999999", -1}};
    for (const auto& c : ints) {
        EXPECT_EQ(Tools::toInt(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(Tools, RandomDigitsAreDigitsAndDiffer)
{
    EXPECT_EQ(Tools::randomDigits(0), "");
    const std::string a = Tools::randomDigits(30);
    const std::string b = Tools::randomDigits(30);
    ASSERT_EQ(a.size(), 30u);
    EXPECT_TRUE(Tools::isNumeric(a));
    EXPECT_NE(a, b); // a 1e-30 chance of a false alarm

    // Every digit turns up in a long draw, roughly equally often.
    std::vector<int> counts(10);
    for (char c : Tools::randomDigits(10000)) {
        ++counts[c - '0'];
    }
    // 10000 draws over ten digits make 1000 of each on average, with a standard deviation of 30
    // (the root of 10000 * 0.1 * 0.9). The bounds lie more than six deviations away, so chance
    // alone will hardly fail this.
    for (int count : counts) {
        EXPECT_GT(count, 800);
        EXPECT_LT(count, 1200);
    }
}

TEST(Tools, Hexadecimal)
{
    EXPECT_EQ(Tools::toHex("A1"), "4131");
    EXPECT_EQ(Tools::toHex(bytes({0x00, 0xFF, 0x0A})), "00FF0A");
    EXPECT_EQ(Tools::hexToBinary("4131"), "A1");
    // An odd number of digits is filled up with a zero in front, not behind: "F41" is read as 0F
    // 41.
    EXPECT_EQ(Tools::hexToBinary("F41"), bytes({0x0F, 0x41}));
    EXPECT_EQ(Tools::hexToBinary("f"), bytes({0x0F}));
    EXPECT_EQ(Tools::hexToBinary(""), "");
    EXPECT_EQ(Tools::hexToBinary("ff0a"), bytes({0xFF, 0x0A}));
    // Not validated: "g" counts 0x67 - 0x57 = 16, so "1g" is 16 + 16.
    EXPECT_EQ(Tools::hexToBinary("1g"), bytes({0x20}));
    EXPECT_EQ(Tools::hexToByteArray("F41"), ByteArray::fromHex("0F41"));

    const ByteArray three = ByteArray::fromHex("010203");
    // The second argument counts bytes per line. A line feed follows every full line, even the
    // last: three bytes at length 3 end with one, while at length 2 the half-filled "03 " does
    // not.
    EXPECT_EQ(Tools::hexDump(three, 2), "01 02 \n03 ");
    EXPECT_EQ(Tools::hexDump(three, 3), "01 02 03 \n");
    EXPECT_EQ(Tools::hexDump(three, 0), "01 02 03 "); // no line length: one line
    EXPECT_EQ(Tools::hexDump(ByteArray::fromHex("ABCD"), 20), "AB CD ");
    EXPECT_EQ(Tools::hexDump(ByteArray(), 20), "");
}

TEST(Tools, Base64EncodeAndDecode)
{
    // Lengths one to four cover both kinds of fill and the start of a second group. The bytes FB
    // FF BF split into the six-bit values 62, 63, 62, 63, which are the two characters of the
    // alphabet that are no letters or digits.
    const struct {
        std::string plain;
        std::string coded;
    } pairs[] = {{"", ""},        {"a", "YQ=="},        {"ab", "YWI="},
                 {"abc", "YWJj"}, {"abcd", "YWJjZA=="}, {bytes({0xFB, 0xFF, 0xBF}), "+/+/"}};
    for (const auto& p : pairs) {
        EXPECT_EQ(base64Encode(p.plain), p.coded);
        EXPECT_EQ(Tools::base64Encode(p.plain), p.coded);
        EXPECT_EQ(base64Decode(p.coded), p.plain);
    }

    // Decoding skips whatever is not in the alphabet and does not need the fill. "YQ" holds 12
    // bits, which give one byte with four bits dropped; a single "Y" holds six, too few for a
    // byte, and gives nothing.
    const struct {
        std::string coded;
        std::string plain;
    } lenient[] = {
        {"YWI=", "ab"},
        {"YWI", "ab"},
        {"Y W\nI=", "ab"},
        {"YQ", "a"},
        {"Y", ""},
        {"====", ""},
        {"", ""},
        {"YW\xE4JjZA==", "abcd"}, // 0xE4 is skipped like a blank
        {"Y\r\nW\tJ j", "abc"},
        {"YWJj=YQ==", "abca"}, // "=" inside is skipped too
    };
    for (const auto& c : lenient) {
        EXPECT_EQ(base64Decode(c.coded), c.plain) << '"' << c.coded << '"';
    }

    const ByteArray binary = ByteArray::fromHex("00FF10800D0A");
    EXPECT_EQ(Tools::byteArrayToBase64(binary), "AP8QgA0K");
    EXPECT_EQ(Tools::base64ToByteArray("AP8Q\ngA0K"), binary);
    EXPECT_EQ(Tools::base64Decode("AP8QgA0K"), binary.toStdString());

    // Every byte value once. 256 is 85 * 3 + 1, so the round trip also ends in a group that needs
    // fill.
    std::string all;
    for (int i = 0; i < 256; ++i) {
        all.push_back(static_cast<char>(i));
    }
    EXPECT_EQ(base64Decode(base64Encode(all)), all);
}

// Order data are decoded and encoded in slices: any cut gives the text of
// the whole-text functions, also inside a group, with blanks and fill.
TEST(Tools, Base64InPiecesMatchesTheWholeText)
{
    std::string all;
    for (int i = 0; i < 256; ++i) {
        all.push_back(static_cast<char>(i));
    }
    // 10 bytes leave one over after whole groups of three, 11 leave two, so both kinds of fill
    // have to survive the cuts.
    for (const std::string& plain : {all.substr(0, 10), all.substr(0, 11), all}) {
        const std::string expected = base64Encode(plain);
        for (size_t cut = 0; cut <= plain.size(); ++cut) {
            // The middle slice is empty or one byte long, so a group can be spread over three
            // calls. The minimum keeps the position within the text, as substr throws beyond its
            // end.
            for (const size_t second : {cut, std::min(cut + 1, plain.size())}) {
                std::string coded;
                Base64Encoder encoder(coded);
                encoder.encode(std::string_view(plain).substr(0, cut));
                encoder.encode(std::string_view(plain).substr(cut, second - cut));
                encoder.encode(std::string_view(plain).substr(second));
                // An incomplete last group can be written with its fill only once no more bytes
                // follow, so coded is complete only after this call.
                encoder.finish();
                EXPECT_EQ(coded, expected) << plain.size() << " cut at " << cut << ", " << second;
            }
        }
    }
    // Without blanks and "=" the first text leaves eleven characters: two whole groups and "YQZ",
    // eight bytes in all. It therefore stops inside a group, which the decoder must settle without
    // a closing call.
    for (const std::string& coded : {std::string("Y\r\nW\tJ jYWJj=YQ=Z"), base64Encode(all)}) {
        const std::string expected = base64Decode(coded);
        for (size_t cut = 0; cut <= coded.size(); ++cut) {
            // decode gets a bare pointer and no size, so the caller must provide maxDecodedSize of
            // the slice for every call. Both calls are held to that bound, including bits carried
            // over from the first slice, and the second writes where the first stopped.
            std::string plain(Base64Decoder::maxDecodedSize(coded.size()) * 2, '\0');
            Base64Decoder decoder;
            const std::string_view first = std::string_view(coded).substr(0, cut);
            const size_t length = decoder.decode(first, plain.data());
            EXPECT_LE(length, Base64Decoder::maxDecodedSize(first.size()));
            const std::string_view rest = std::string_view(coded).substr(cut);
            const size_t more = decoder.decode(rest, plain.data() + length);
            EXPECT_LE(more, Base64Decoder::maxDecodedSize(rest.size()));
            plain.resize(length + more);
            EXPECT_EQ(plain, expected) << coded << " cut at " << cut;
        }
    }
}

TEST(Tools, CaseAndTrimming)
{
    // Case changes touch ASCII letters and leave other bytes alone, so UTF-8 sequences stay whole.
    // The literals are split because "B" and "b" would otherwise be read as further hex digits of
    // "\x84".
    EXPECT_EQ(Tools::toLower("\xC3\x84"
                             "B"),
              "\xC3\x84"
              "b");
    EXPECT_EQ(Tools::toUpper("a\xE4z{"), "A\xE4Z{");
    EXPECT_EQ(Tools::trim(" \t a b \r\n"), "a b");
    EXPECT_EQ(Tools::trim("\n\n"), "");
    EXPECT_EQ(Tools::trim(""), "");
    // The second argument is a set of characters to strip from both ends; the ones inside the text
    // stay. It may hold a zero byte, as the next line shows.
    EXPECT_EQ(Tools::trim("xxaxbxx", "x"), "axb");
    EXPECT_EQ(Tools::trim(std::string("\0a\0", 3), std::string("\0", 1)), "a");

    EXPECT_EQ(Tools::replaceAll("a%b%", "%", "%25"), "a%25b%25");
    // The search goes on behind the inserted text. Otherwise a replacement that contains the
    // searched text, "a" by "aa", would never end. An empty search text changes nothing.
    EXPECT_EQ(Tools::replaceAll("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(Tools::replaceAll("abab", "ab", ""), "");
    EXPECT_EQ(Tools::replaceAll("abc", "", "x"), "abc");
}

TEST(Tools, WildcardMatch)
{
    // "*" stands for any run, even an empty one, and "?" for exactly one character, so "*?" needs
    // at least one. Case counts, and a backslash is an ordinary character. The last row has
    // several stars and no "b" to find: a matcher that tried every split of the run would take
    // very long over it.
    const struct {
        const char* pattern;
        const char* text;
        bool matches;
    } cases[] = {
        {"ab*", "abcd", true},
        {"a*d", "abcd", true},
        {"?b", "ab", true},
        {"?b", "b", false},
        {"a*", "a", true},
        {"A*", "a", false},
        {"*", "", true},
        {"", "", true},
        {"", "a", false},
        {"a", "", false},
        {"*?", "", false},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"*.key", "C:\\k\\x.key", true},
        {"*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Tools::wildcardMatch(c.pattern, c.text), c.matches)
            << c.pattern << " / " << c.text;
    }
}

TEST(Tools, RegularExpressions)
{
    EXPECT_TRUE(Tools::regexMatch("\\d{4}", "1234"));
    EXPECT_FALSE(Tools::regexMatch("\\d{4}", "12345"));
    EXPECT_TRUE(Tools::regexMatch("\\d{4}", "1234\n"));
    EXPECT_FALSE(Tools::regexMatch("\\d{4}", "1234\n\n"));
    // A pattern that does not compile is simply no match, without an exception; isValidRegex is
    // the way to tell the two apart.
    EXPECT_FALSE(Tools::regexMatch("(", "anything"));
    EXPECT_TRUE(Tools::regexMatch("a|b", "b")); // the alternation stays inside the anchors
    EXPECT_FALSE(Tools::regexMatch("a|b", "ab"));
    EXPECT_TRUE(Tools::regexMatch("K.se", "K\xC3\xA4se")); // one character, two bytes
    EXPECT_FALSE(Tools::regexMatch(".*", "K\xE4se"));      // not UTF-8

    // regexExtract finds the pattern anywhere in the text and gives group 1, or the whole match if
    // the pattern has no group. An empty result is ambiguous: no match, an empty or unused group,
    // or a pattern that does not compile.
    EXPECT_EQ(Tools::regexExtract("RDH([0-9]*)", "xRDH10y"), "10");
    EXPECT_EQ(Tools::regexExtract("X00[0-9]", "X002/A005"), "X002");
    EXPECT_EQ(Tools::regexExtract("(X00[0-9])/A00[0-9]", "X002/A005"), "X002");
    EXPECT_EQ(Tools::regexExtract("X00[0-9]/(A00[0-9])", "X002/A005"), "A005");
    EXPECT_EQ(Tools::regexExtract("^(.+)-V\\d{1,4}\\.\\w+$", "bank-V0003.key"), "bank");
    EXPECT_EQ(Tools::regexExtract("RDH([0-9]*)", "none"), "");
    EXPECT_EQ(Tools::regexExtract("(a)|(b)", "b"), ""); // group 1 took no part
    EXPECT_EQ(Tools::regexExtract("(", "("), "");

    EXPECT_TRUE(Tools::isValidRegex("^[0-9]{5,8}$"));
    EXPECT_FALSE(Tools::isValidRegex("[0-9"));
    EXPECT_FALSE(Tools::isValidRegex("a{2,1}"));
    // Compiled without UTF-8 mode: bytes that are no UTF-8 are fine.
    EXPECT_TRUE(Tools::isValidRegex("\xE4+"));
}

// The pattern is taken as it is and must match the whole text, whatever
// groups, comments or quoting it holds.
TEST(Tools, RegularExpressionsMatchTheWholeText)
{
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    };
    // Pasting a pattern between "(?:" and ")" would change its meaning: ")(" would become the
    // valid "(?:)()". In the "(?x)" row the added bracket would vanish in the comment, and after
    // "\Q" it would be quoted. These rows fail if the whole-text rule is built that way.
    const Case cases[] = {
        {")(", "", false},       // refused on its own
        {"a)|(b", "axx", false}, // likewise
        {"a)(?:b", "ab", false}, // likewise
        {"a|b$", "axx", false},  // anchors at both ends for every branch
        {"\\d{4}", "x1234", false},
        {"(?x) \\d{4}  # four digits", "1234", true},
        {"\\Q1+1", "1+1", true},
        {"[0-9A-F]{8}", "0123ABCD", true},
        {"[0-9A-F]{8}", "0123ABCD\n", true}, // one line feed may follow, as with "$"
        {"[0-9A-F]{8}", "0123ABC\n", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Tools::regexMatch(c.pattern, c.text), c.matches) << c.pattern << " / " << c.text;
    }
}

// A pattern from the page that backtracks exponentially ends as "no match"
// under the matching limits instead of stalling the run.
TEST(Tools, RegularExpressionsStopRunawayBacktracking)
{
    // Forty letters can be split into ones and twos in about 165 million ways, and the "!" makes
    // every one of them fail in the first pattern.
    const std::string text = std::string(40, 'a').append("!");
    EXPECT_FALSE(Tools::regexMatch("(a|aa)+", text));
    EXPECT_FALSE(Tools::regexMatch("(?:(a|aa)+)+b", text));
    EXPECT_EQ(Tools::regexExtract("((a|aa)+)+b", text), "");
    // The same text with a pattern that fits it: the limits must not cost a match that needs no
    // long search.
    EXPECT_TRUE(Tools::regexMatch("(a|aa)+!", text));
}

TEST(Tools, LineEndsPathsAndTimestamp)
{
    EXPECT_EQ(Tools::toCrLf("a\rb\nc\r\nd"), "a\r\nb\r\nc\r\nd");
    // Three line ends: a line feed, a carriage return and a pair. The pair is taken as one,
    // otherwise text that already has CR LF would grow with every pass.
    EXPECT_EQ(Tools::toCrLf("\n\r\r\n"), "\r\n\r\n\r\n");
    EXPECT_EQ(Tools::toCrLf("plain"), "plain");

    EXPECT_EQ(Tools::getFileName("C:\\dir\\file.key"), "file.key");
    EXPECT_EQ(Tools::getFileName("file.key"), "file.key");
    EXPECT_EQ(Tools::getFileName("/home/user/keys/file.key"), "file.key");
    // Slash and backslash both separate, whatever the platform, and the last of either decides.
    EXPECT_EQ(Tools::getFileName("C:/dir\\sub/file.key"), "file.key");
    EXPECT_EQ(Tools::getFileName("dir/"), "");

    const struct {
        const char* path;
        const char* directory;
    } directories[] = {
        {"C:\\keys\\bank-V0003.key", "C:\\keys\\"},
        {"/home/user/keys/bank.key", "/home/user/keys/"},
        {"C:/dir\\sub/file.key", "C:/dir\\sub/"},
        {"bank.key", ""},
        {"", ""},
        {"dir/", "dir/"},
    };
    for (const auto& c : directories) {
        EXPECT_EQ(Tools::getDirectory(c.path), c.directory) << c.path;
        // The directory keeps its closing separator, so putting both parts together restores the
        // path exactly, also when one of them is empty.
        EXPECT_EQ(Tools::getDirectory(c.path) + Tools::getFileName(c.path), c.path);
    }

    // The second may change while the stamp is made, so the clock is read on both sides and either
    // text is accepted.
    const std::time_t before = std::time(nullptr);
    const std::string stamp = Tools::getTimestamp();
    const std::time_t after = std::time(nullptr);
    char expectedBefore[32];
    char expectedAfter[32];
    std::tm local{};
    localtime_r(&before, &local);
    std::strftime(expectedBefore, sizeof expectedBefore, "%Y-%m-%d %H:%M:%S", &local);
    localtime_r(&after, &local);
    std::strftime(expectedAfter, sizeof expectedAfter, "%Y-%m-%d %H:%M:%S", &local);
    EXPECT_TRUE(stamp == expectedBefore || stamp == expectedAfter) << stamp;
}

TEST(Tools, PrintableRatio)
{
    EXPECT_FLOAT_EQ(Tools::printableRatio(ByteArray(std::string("ab\0\0", 4))), 0.5f);
    // Two of the four characters count, so not everything from space to "~" is taken as printable.
    EXPECT_FLOAT_EQ(Tools::printableRatio(ByteArray(std::string(" ~!}"))), 0.5f);
    EXPECT_FLOAT_EQ(Tools::printableRatio(ByteArray(std::string("abc"))), 1.0f);
    // With no bytes the ratio is not a number, and comparing that with anything gives false. A
    // test for "at least 0.75" thus turns empty data down, but "less than 0.75" would not catch it
    // either.
    const float empty = Tools::printableRatio(ByteArray());
    EXPECT_TRUE(std::isnan(empty));
    EXPECT_FALSE(empty >= 0.75f);
}

TEST(Tools, VersionComparison)
{
    const struct {
        const char* required;
        bool insufficient;
    } cases[] = {
        {"3.1.19.0", false},  {"3.1.19", false},   {"3.1.19.0.0", false},
        {"3.1.20", true},     {"3.2", true},       {"3.1.9", false},
        {"3.1.9.99", false},  {"", false},         {"4.x", true},
        {"4", true},          {"3", false},        {" 3 . 1 . 20 ", true},
        {"3..1..19.1", true}, {".3.1.19.", false}, {"3.1.19.0.1", true},
        {"-1", false},        {"3.1.+20", true},   {"99999999999999999999999", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Tools::isVersionInsufficient(c.required), c.insufficient)
            << '"' << c.required << '"';
    }
}

TEST(Tools, CompressionRoundTrips)
{
    std::string mixed;
    for (int i = 0; i < 100000; ++i) {
        // Runs through the values 0 to 250 in a cycle of 251 bytes, zero bytes included. The
        // largest product, 99999 * 7919, still fits into 32 bits.
        mixed.push_back(static_cast<char>((i * 7919) % 251));
    }
    const ByteArray inputs[] = {ByteArray(), ByteArray(std::string("a")),
                                ByteArray(std::string(100000, 'x')), ByteArray(mixed)};
    for (const ByteArray& input : inputs) {
        const ByteArray packed = Tools::compress(input);
        EXPECT_FALSE(packed.isSensitive());
        uLongf length = input.size();
        // The spare byte gives the empty input a real buffer as well. uncompress is told the exact
        // size in length and puts the size it restored there.
        std::vector<Bytef> restored(input.size() + 1);
        ASSERT_EQ(uncompress(restored.data(), &length, packed.get(), packed.size()), Z_OK);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(restored.data()), length),
                  input.toStdString());
    }
    EXPECT_LT(Tools::compress(ByteArray(std::string(100000, 'x'))).size(), 1000u);
    // The zlib stream header (deflate, 32 KiB window, default level).
    EXPECT_EQ(Tools::compress(ByteArray(std::string("a"))).subArray(0, 2),
              ByteArray::fromHex("789C"));
}

TEST(Tools, CodePageConversions)
{
    EXPECT_EQ(utf8ToWide("K\xC3\xA4se"), u"K\u00E4se");
    EXPECT_EQ(toWide("\xE2\x82\xAC"), u"\u20AC");
    // These conversions end at the first zero byte, even if the string's own length goes further.
    EXPECT_EQ(utf8ToWide(std::string("ab\0cd", 5)), u"ab");
    // A byte that is no UTF-8 becomes the replacement character; the text before it is kept and
    // nothing is thrown.
    EXPECT_EQ(utf8ToWide("a\xFF"), u"a\uFFFD");
    EXPECT_EQ(wideToUtf8(std::u16string(u"\u00E4\0x", 3)), "\xC3\xA4");
    EXPECT_EQ(ansiToWide("\x80\xE4"), u"\u20AC\u00E4");
    // In the ANSI code page 0x80 is the euro sign. A character it lacks becomes "?", so going
    // through ANSI can lose text for good.
    EXPECT_EQ(wideToAnsi(u"\u20AC\u00E4\u4E2D"), "\x80\xE4?");
    EXPECT_EQ(ansiToUtf8("K\xE4se"), "K\xC3\xA4se");
    EXPECT_EQ(ansiToUtf8(std::string("a\0b", 3)), "a");
}
