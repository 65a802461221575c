/*
 * General helpers for the plug-in: Base64 and hex, conversions between UTF-8, UTF-16 and the ANSI
 * code page, number and text handling, regular expressions, random digits, version comparison and
 * zlib compression. The functions keep no state of their own except the shared PCRE2 match
 * context, which is set up on first use. Bad input mostly gives a plain result such as -1, false
 * or an empty text; exceptions are left for a failing random generator, failing compression and
 * lack of memory.
 */
#include "Core/Tools.h"

#include "Common/Exceptions/Raise.h"
#include "Core/Base64Decoder.h"
#include "Core/Base64Encoder.h"
#include "Core/PluginVersion.h"

#include "Common/Exceptions/RandomGeneratorException.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Text/StringTokenizer.h"
#include "platform/TextConversion.h"

// Has to stand before the include: pcre2.h needs it to map the generic names such as pcre2_match
// to one library width, here the one for 8-bit units.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <openssl/rand.h>
#include <zlib.h>

#include <cstdio>
#include <ctime>
#include <limits>
#include <memory>

using SecurityApi::ByteArray;

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/Tools"};

// Without a zero byte find gives npos, and substr then takes the whole text.
std::string_view beforeNul(std::string_view text)
{
    return text.substr(0, text.find('\0'));
}

std::u16string_view beforeNul(std::u16string_view text)
{
    return text.substr(0, text.find(u'\0'));
}

// The C library's decimal reading (leading white space, an optional sign,
// the leading digits; 0 without digits), saturating instead of overflowing.
int64_t leadingNumber(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        // The test is made before multiplying, so the product cannot overflow. Once the value is
        // at the maximum the test holds for every further digit and it stays there; negating the
        // maximum is in range too.
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return negative ? -value : value;
}

// Regular expressions. Patterns can come from the bank's page, so every
// match runs under limits: a pattern that backtracks without end stops with
// "no match" instead of stalling the run. The texts matched are short (PIN
// rules, identifiers, dates, file names) and stay far below the limits.
constexpr uint32_t kMatchLimit = 1000000; // backtracking steps
constexpr uint32_t kDepthLimit = 10000;   // nested backtracking points
// PCRE2 counts this limit in KiB, so matching may use up to 16 MiB of heap.
constexpr PCRE2_SIZE kHeapLimitKiB = 16 * 1024;

struct CodeFree {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataFree {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct MatchContextFree {
    void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};
using Code = std::unique_ptr<pcre2_code, CodeFree>;
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataFree>;
using MatchContext = std::unique_ptr<pcre2_match_context, MatchContextFree>;

// Made once and only read afterwards, which any number of threads may do.
const pcre2_match_context* limitedMatchContext()
{
    // The language makes concurrent first calls wait for one initialisation. If the lambda throws,
    // the context counts as not made and the next call tries again.
    static const MatchContext context = [] {
        MatchContext made(pcre2_match_context_create(nullptr));
        if (!made) {
            throw std::bad_alloc();
        }
        pcre2_set_match_limit(made.get(), kMatchLimit);
        pcre2_set_depth_limit(made.get(), kDepthLimit);
        pcre2_set_heap_limit(made.get(), kHeapLimitKiB);
        return made;
    }();
    return context.get();
}

// The pattern ends at its first zero byte, as a C text would.
Code compile(std::string_view pattern, uint32_t options)
{
    // The copy supplies the terminating zero that PCRE2_ZERO_TERMINATED relies on; a string_view
    // need not have one. A faulty pattern gives a null Code, which callers must test before
    // matching; the error code and offset are dropped.
    const std::string text(beforeNul(pattern));
    int error = 0;
    PCRE2_SIZE offset = 0;
    return Code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.c_str()), PCRE2_ZERO_TERMINATED,
                              options, &error, &offset, nullptr));
}

int match(const Code& code, std::string_view text, pcre2_match_data* data)
{
    // A result of 0 or more is a match. Negative ones are "no match" as well as errors, such as a
    // limit reached or, for patterns compiled with PCRE2_UTF, a text that is not valid UTF-8. The
    // cast is needed because pcre2_match takes a non-const context, which it only reads.
    return pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0,
                       data, const_cast<pcre2_match_context*>(limitedMatchContext()));
}

} // namespace

// ---- Base64 ----------------------------------------------------------------

std::string base64Encode(std::string_view bytes)
{
    std::string result;
    result.reserve(Base64Encoder::encodedSize(bytes.size()));
    Base64Encoder encoder(result);
    encoder.encode(bytes);
    encoder.finish();
    return result;
}

std::string base64Decode(std::string_view text)
{
    // Room for the case that every character is valid; the text is cut to
    // what was decoded at the end (no copy).
    std::string result(Base64Decoder::maxDecodedSize(text.size()), '\0');
    result.resize(Base64Decoder().decode(text, result.data()));
    return result;
}

// ---- Code pages ------------------------------------------------------------

std::u16string utf8ToWide(std::string_view utf8)
{
    return Platform::utf8ToUtf16(beforeNul(utf8));
}

std::u16string toWide(std::string_view utf8)
{
    return utf8ToWide(utf8);
}

std::string wideToUtf8(std::u16string_view wide)
{
    return Platform::utf16ToUtf8(beforeNul(wide));
}

std::u16string ansiToWide(std::string_view ansi)
{
    return Platform::ansiToUtf16(beforeNul(ansi));
}

std::string wideToAnsi(std::u16string_view wide)
{
    return Platform::utf16ToAnsi(beforeNul(wide));
}

std::string ansiToUtf8(std::string_view ansi)
{
    // There is no direct way between the two encodings, so the text goes through UTF-16 and ends
    // at its first zero byte.
    return wideToUtf8(ansiToWide(ansi));
}

namespace Tools {

// ---- Numbers and booleans --------------------------------------------------

std::string toString(long value)
{
    return std::to_string(value);
}

std::string toString(int value)
{
    return std::to_string(value);
}

std::string toString(bool value)
{
    return value ? "true" : "false";
}

std::string toHexNumber(int32_t value)
{
    char text[16];
    // The cast shows negative values as their 32 bits: -1 gives "0xffffffff". Ten characters and
    // the terminator fit the buffer.
    std::snprintf(text, sizeof text, "0x%08x", static_cast<uint32_t>(value));
    return text;
}

// An empty text counts as numeric, as no character speaks against it; callers that need a digit
// must test for that themselves, as toInt does.
bool isNumeric(std::string_view text)
{
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

int32_t toInt(std::string_view text)
{
    if (text.empty() || !isNumeric(text)) {
        return -1;
    }
    int64_t value = 0;
    for (char c : text) {
        value = value * 10 + (c - '0');
        // Tested after every digit, so the 64-bit value never gets far beyond the 32-bit range:
        // 2147483647 is returned, 2147483648 gives -1.
        if (value > std::numeric_limits<int32_t>::max()) {
            return -1;
        }
    }
    return static_cast<int32_t>(value);
}

std::string randomDigits(uint32_t count)
{
    std::string digits;
    digits.reserve(count);
    unsigned char pool[64];
    // Skipped bytes can leave a pool short of digits, so new pools are drawn until the count is
    // reached. A byte of 137 gives "7", one of 253 is dropped.
    while (digits.size() < count) {
        if (RAND_bytes(pool, sizeof pool) != 1) {
            SecurityApi::raise<SecurityApi::RandomGeneratorException>(
                kSource, SecurityApi::MessageId::RandomGeneratorError);
        }
        for (unsigned char byte : pool) {
            // 250 is the largest multiple of 10 below 256: bytes above it
            // would favour the low digits.
            if (byte < 250 && digits.size() < count) {
                digits.push_back(static_cast<char>('0' + byte % 10));
            }
        }
    }
    return digits;
}

// ---- Hexadecimal and Base64 ------------------------------------------------

std::string toHex(std::string_view bytes)
{
    return ByteArray(bytes).toHexString();
}

std::string hexToBinary(std::string_view hex)
{
    std::string result((hex.size() + 1) / 2, '\0');
    size_t out = result.size();
    // Works from the right, so that with an odd number of digits the first one stands alone in its
    // byte: "ABC" gives BC from the last two digits and then 0A. The step to 0 keeps end from
    // wrapping below zero.
    for (size_t end = hex.size(); end > 0; end = end >= 2 ? end - 2 : 0) {
        const int low = SecurityApi::hexDigitValue(hex[end - 1]);
        const int high = end >= 2 ? SecurityApi::hexDigitValue(hex[end - 2]) : 0;
        result[--out] = static_cast<char>((high * 16 + low) & 0xFF);
    }
    return result;
}

ByteArray hexToByteArray(std::string_view hex)
{
    return ByteArray(hexToBinary(hex));
}

std::string hexDump(const ByteArray& bytes, uint32_t lineLength)
{
    std::string result;
    // Three characters for each byte and one line feed for each full line: 5 bytes at a line
    // length of 2 need 15 + 2 = 17. A line length of 0 means no line feeds and must not reach the
    // division.
    result.reserve(size_t(bytes.size()) * 3 + (lineLength ? bytes.size() / lineLength : 0));
    for (uint32_t i = 0; i < bytes.size(); ++i) {
        const unsigned char byte = bytes.get()[i];
        result.push_back(SecurityApi::hexDigitChar(byte >> 4));
        result.push_back(SecurityApi::hexDigitChar(byte & 15));
        result.push_back(' ');
        if (lineLength != 0 && (i + 1) % lineLength == 0) {
            result.push_back('\n');
        }
    }
    return result;
}

std::string base64Encode(std::string_view bytes)
{
    // The namespace has to be spelled out; the bare name would find this very function and recurse
    // without end.
    return ZeroradaRudazazUdozar::base64Encode(bytes);
}

std::string base64Decode(std::string_view text)
{
    return ZeroradaRudazazUdozar::base64Decode(text);
}

std::string byteArrayToBase64(const ByteArray& bytes)
{
    return ZeroradaRudazazUdozar::base64Encode(
        std::string_view(reinterpret_cast<const char*>(bytes.get()), bytes.size()));
}

ByteArray base64ToByteArray(std::string_view text)
{
    return ByteArray(ZeroradaRudazazUdozar::base64Decode(text));
}

// ---- Texts -----------------------------------------------------------------

std::string toUpper(std::string_view text)
{
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return result;
}

std::string toLower(std::string_view text)
{
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return result;
}

std::string trim(std::string_view text, std::string_view characters)
{
    const size_t first = text.find_first_not_of(characters);
    if (first == std::string_view::npos) {
        return std::string();
    }
    // Some character outside the set was found above, so this search cannot fail.
    const size_t last = text.find_last_not_of(characters);
    return std::string(text.substr(first, last - first + 1));
}

std::string trim(std::string_view text)
{
    return trim(text, std::string_view("\n\t\r ", 4));
}

std::string replaceAll(std::string_view text, std::string_view search, std::string_view replacement)
{
    std::string result(text);
    // An empty search text is found at every position, so the loop below would never end.
    if (search.empty()) {
        return result;
    }
    // The search goes on behind the inserted text, so a replacement that contains the search text
    // is not replaced again: "a" by "aa" turns "aba" into "aabaa".
    for (size_t found = result.find(search); found != std::string::npos;
         found = result.find(search, found + replacement.size())) {
        result.replace(found, search.size(), replacement);
    }
    return result;
}

// Greedy matching with one remembered "*": on a mismatch the last "*" takes
// one more byte and the rest is tried again. Gives the same answers as trying
// every split recursively, in time proportional to pattern times text.
bool wildcardMatch(std::string_view pattern, std::string_view text)
{
    size_t p = 0;
    size_t t = 0;
    size_t star = std::string_view::npos; // pattern position after the last "*"
    size_t starText = 0;                  // text position that "*" matched up to
    while (t < text.size()) {
        // The star is tested before the literal comparison, so that a "*" in the text cannot use
        // it up as an ordinary character.
        if (p < pattern.size() && pattern[p] == '*') {
            star = ++p;
            starText = t;
        } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            // Only the last star needs another try. For "a*c" and "abcc" the star first takes "b",
            // the "c" after it matches too early, and the star then grows to "bc" so that the
            // final "c" ends both.
            p = star;
            t = ++starText;
        } else {
            return false;
        }
    }
    // The text is used up, so what is left of the pattern may only be stars, which match nothing.
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

bool regexMatch(std::string_view pattern, std::string_view text)
{
    // Anchored by options rather than by wrapping the pattern in "^(?:...)$":
    // a wrapped pattern could close the group itself (")|(" etc.) and so
    // escape the anchors.
    const Code code = compile(pattern, PCRE2_UTF | PCRE2_ANCHORED | PCRE2_ENDANCHORED);
    if (!code) {
        return false;
    }
    const MatchData data(pcre2_match_data_create_from_pattern(code.get(), nullptr));
    if (!data) {
        throw std::bad_alloc();
    }
    const int result = match(code, text, data.get());
    // Only a plain "no match" earns the second try below; a limit or another error counts as false
    // at once. "[0-9]{4}" fails on "1234\n" here and matches when the line feed is cut off.
    if (result != PCRE2_ERROR_NOMATCH || !text.ends_with('\n')) {
        return result >= 0;
    }
    // As with "$", one line feed may end the text after the match.
    return match(code, text.substr(0, text.size() - 1), data.get()) >= 0;
}

std::string regexExtract(std::string_view pattern, std::string_view text)
{
    const Code code = compile(pattern, PCRE2_UTF);
    if (!code) {
        return std::string();
    }
    // Room for the whole match and 32 groups.
    const MatchData data(pcre2_match_data_create(33, nullptr));
    if (!data) {
        throw std::bad_alloc();
    }
    const int pairs = match(code, text, data.get());
    if (pairs < 0) {
        return std::string();
    }
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    // A pattern without groups gives the whole match, one with groups the text of the first. In
    // "(a)|(b)" on "b" only group 2 is set, so group 1 is unset and the result is empty.
    const int group = pairs > 1 ? 1 : 0;
    const PCRE2_SIZE start = ovector[2 * group];
    const PCRE2_SIZE end = ovector[2 * group + 1];
    if (start == PCRE2_UNSET || end < start) {
        return std::string(); // group 1 took no part in the match
    }
    return std::string(text.substr(start, end - start));
}

bool isValidRegex(std::string_view pattern)
{
    return static_cast<bool>(compile(pattern, 0));
}

std::string toCrLf(std::string_view text)
{
    std::string result;
    result.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            result += "\r\n";
            // A CR LF pair is one line end, so its second half is skipped; a lone CR or LF becomes
            // a pair. "a\r\nb\rc\n" turns into three lines that all end in CR LF.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            result.push_back(c);
        }
    }
    return result;
}

std::string getFileName(std::string_view path)
{
    const size_t separator = path.find_last_of("\\/");
    // A path that ends in a separator gives an empty name.
    return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

std::string getDirectory(std::string_view path)
{
    const size_t separator = path.find_last_of("\\/");
    // The separator stays on the directory, so getDirectory and getFileName joined give the path
    // again: "/tmp/a.txt" splits into "/tmp/" and "a.txt".
    return std::string(separator == std::string_view::npos ? std::string_view()
                                                           : path.substr(0, separator + 1));
}

std::string getTimestamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[80]; // room for any int values, so the format cannot cut
    // tm_year counts from 1900 and tm_mon from 0, hence the additions. The time is local and
    // carries no zone.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// ---- Bytes, versions and compression ---------------------------------------

float printableRatio(const ByteArray& bytes)
{
    if (bytes.empty()) {
        // Not a number, as there is nothing to divide by; ordered comparisons with it are false,
        // so callers should handle empty input first.
        return std::numeric_limits<float>::quiet_NaN();
    }
    uint32_t printable = 0;
    for (uint32_t i = 0; i < bytes.size(); ++i) {
        // Blanks, line ends and "~" do not count, nor do bytes above 125: "AB C" gives 3 of 4,
        // which is 0.75.
        printable += bytes.get()[i] >= 33 && bytes.get()[i] <= 125;
    }
    return static_cast<float>(printable) / static_cast<float>(bytes.size());
}

bool isVersionInsufficient(std::string_view requiredVersion)
{
    SecurityApi::StringTokenizer required(std::string(requiredVersion), '.');
    SecurityApi::StringTokenizer own(std::string(kPluginVersion), '.');
    while (required.hasMoreTokens() || own.hasMoreTokens()) {
        const int64_t ownPart = leadingNumber(own.nextToken());
        const int64_t requiredPart = leadingNumber(required.nextToken());
        // The first differing part decides, and parts compare as numbers: an own 1.10 satisfies a
        // required 1.9, since 10 is more than 9. Versions that are equal throughout are
        // sufficient.
        if (ownPart != requiredPart) {
            return ownPart < requiredPart;
        }
    }
    return false;
}

ByteArray compress(const ByteArray& bytes)
{
    const uLong length = bytes.size();
    // Room for incompressible input: zlib adds at most 0.03 % and a few bytes.
    uLongf capacity = length + length / 1000 + 13;
    const auto buffer = std::make_unique_for_overwrite<Bytef[]>(capacity);
    // capacity goes in as the buffer's size and comes back as the number of bytes written, so the
    // result is built from it and not from the allocated size.
    const int rc = compress2(buffer.get(), &capacity, bytes.get(), length, Z_DEFAULT_COMPRESSION);
    // The byte array takes a 32-bit length, so a larger result is refused here before the cast
    // below could cut it.
    if (rc != Z_OK || capacity > std::numeric_limits<uint32_t>::max()) {
        SecurityApi::raise<SecurityApi::SimpleException>(kSource,
                                                         "Error whiling zipping file content");
    }
    return ByteArray(buffer.get(), static_cast<uint32_t>(capacity));
}

} // namespace Tools

} // namespace ZeroradaRudazazUdozar
