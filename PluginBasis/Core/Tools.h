#pragma once

#include "Common/Values/ByteArray.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ZeroradaRudazazUdozar {

// Base64 of RFC 4648 with "=" padding and no line breaks.
std::string base64Encode(std::string_view bytes);
// Every byte outside the alphabet ("=", blanks, line breaks, anything else)
// is skipped wherever it stands; bits that do not fill a byte are dropped.
// Never fails.
std::string base64Decode(std::string_view text);

// Text conversions at the edges of the program. Each stops at the first zero
// character; invalid input becomes the replacement character (U+FFFD, or "?"
// in the ANSI code page, which is Windows-1252) and is never reported.
std::u16string utf8ToWide(std::string_view utf8);
std::u16string toWide(std::string_view utf8);
std::string wideToUtf8(std::u16string_view wide);
std::u16string ansiToWide(std::string_view ansi);
std::string wideToAnsi(std::u16string_view wide);
std::string ansiToUtf8(std::string_view ansi);

// The small conversions of the plug-in code. Stateless; any thread may call
// any of them at any time.
namespace Tools {

// Decimal, with "-" for negative values.
std::string toString(long value);
std::string toString(int value);
// "true" or "false".
std::string toString(bool value);
// A text would silently pick the boolean overload.
std::string toString(const char*) = delete;
// "0x" and eight lower-case hexadecimal digits; negative values in two's
// complement.
std::string toHexNumber(int32_t value);

// True when every byte is a decimal digit; true for the empty text.
bool isNumeric(std::string_view text);
// The decimal value; -1 for the empty text, for anything but digits and for
// a value beyond the 32-bit range.
int32_t toInt(std::string_view text);
// `count` decimal digits from the system's cryptographic random generator.
std::string randomDigits(uint32_t count);

// Two upper-case hexadecimal digits per byte.
std::string toHex(std::string_view bytes);
// Pairs of digits read from the end; an odd first digit stands alone.
// Characters are not checked.
std::string hexToBinary(std::string_view hex);
SecurityApi::ByteArray hexToByteArray(std::string_view hex);
// "%02X " per byte and a line feed after every `lineLength` bytes (none when
// it is 0).
std::string hexDump(const SecurityApi::ByteArray& bytes, uint32_t lineLength);

std::string base64Encode(std::string_view bytes);
std::string base64Decode(std::string_view text);
std::string byteArrayToBase64(const SecurityApi::ByteArray& bytes);
SecurityApi::ByteArray base64ToByteArray(std::string_view text);

// ASCII letters only; every other byte is kept.
std::string toUpper(std::string_view text);
std::string toLower(std::string_view text);
// Removes every leading and trailing byte that is one of `characters`.
std::string trim(std::string_view text, std::string_view characters);
// Removes line feeds, tabs, carriage returns and blanks at both ends.
std::string trim(std::string_view text);
// Replacements are not searched again. An empty search text changes nothing.
std::string replaceAll(std::string_view text, std::string_view search,
                       std::string_view replacement);

// "*" matches any run of bytes, "?" exactly one; case-sensitive.
bool wildcardMatch(std::string_view pattern, std::string_view text);
// True when the whole UTF-8 text matches the regular expression, taken as it
// is; one line feed may end the text after the match (as "$" allows). A
// pattern that does not compile, invalid UTF-8 and a match that exceeds the
// matching limits give false.
bool regexMatch(std::string_view pattern, std::string_view text);
// The first capture group of the first match (the whole match for a pattern
// without groups); the empty text when nothing matches.
std::string regexExtract(std::string_view pattern, std::string_view text);
// True when the pattern compiles without options.
bool isValidRegex(std::string_view pattern);

// Every line end (CR LF, lone CR, lone LF) becomes CR LF.
std::string toCrLf(std::string_view text);
// The part after the last "\" or "/"; the whole path when it has neither.
std::string getFileName(std::string_view path);
// The part up to and including the last "\" or "/"; empty when the path
// has neither.
std::string getDirectory(std::string_view path);
// Local date and time as "YYYY-MM-DD hh:mm:ss".
std::string getTimestamp();

// The share of bytes from 0x21 to 0x7D; not a number for an empty array,
// so that every comparison with it is false.
float printableRatio(const SecurityApi::ByteArray& bytes);
// True when this program's version is lower than the required one;
// components are compared as numbers, missing ones count 0.
bool isVersionInsufficient(std::string_view requiredVersion);
// zlib stream (RFC 1950) at the default level. SimpleException when zlib
// fails.
SecurityApi::ByteArray compress(const SecurityApi::ByteArray& bytes);

} // namespace Tools

} // namespace ZeroradaRudazazUdozar
