/*
 * Trims, pads, converts and checks byte texts without keeping any state. bcdTextToByteArray is the
 * throwing front of packBcd, which reports failure by its result; the other routines work
 * independently.
 */
#include "Common/Text/StringFunctions.h"

#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"

#include <cinttypes>
#include <cstdio>

namespace SecurityApi {

namespace {
constexpr ErrorSource kSource{"../securityapi/source/Common/StringFunctions"};
} // namespace

// Blanks and tabs form one set, so " \tx" becomes "x" and a text of nothing else becomes empty.
// StringTokenizer's trimming differs in both cases.
std::string trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string stripLeadingZeros(const std::string& text)
{
    const size_t first = text.find_first_not_of('0');
    return first == std::string::npos ? std::string() : text.substr(first);
}

std::string padLeftWithZeros(const std::string& text, uint32_t width)
{
    // Must come before the subtraction below, which is unsigned and would wrap. For width 5, "42"
    // gets 5 - 2 = 3 zeros.
    if (text.size() > width) {
        raise<ParameterException>(kSource, MessageId::StringAlreadyLongerThanExpected);
    }
    return std::string(width - text.size(), '0') + text;
}

bool packBcd(const char* characters, uint32_t count, unsigned char* output, uint32_t& size)
{
    // A null text counts as empty and succeeds with size 0, provided there is an output buffer.
    if (characters == nullptr) {
        count = 0;
    }
    // The 64-bit product cannot overflow for a large buffer size. A size of 2 accepts up to 4
    // characters.
    if (output == nullptr || 2 * static_cast<uint64_t>(size) < count) {
        size = 0;
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        // The low four bits of '7' (0x37) are 7; a letter is masked the same way, so 'A' (0x41)
        // gives 1.
        const unsigned nibble = static_cast<unsigned char>(characters[i]) & 0x0F;
        unsigned char& byte = output[i / 2];
        // The even character assigns the whole byte and so clears old buffer content; the odd one
        // is merged in. "1234" gives 0x12, 0x34.
        if (i % 2 == 0) {
            byte = static_cast<unsigned char>(nibble << 4);
        } else {
            byte = static_cast<unsigned char>(byte | nibble);
        }
    }
    size = count / 2;
    return true;
}

ByteArray bcdTextToByteArray(const std::string& text)
{
    // packBcd counts complete pairs in the size it returns, so an unpaired last character is
    // refused before packing.
    if (text.size() % 2 != 0) {
        raise<ParameterException>(kSource, MessageId::BcdStringLengthOddString, text);
    }
    const uint32_t count = static_cast<uint32_t>(text.size());
    ByteArray bytes(count / 2, 0);
    // Passed in as the capacity: count / 2 bytes hold exactly the even number of characters.
    uint32_t size = bytes.size();
    // A zero-length array may have no storage; an empty text packs to nothing.
    unsigned char scratch = 0;
    unsigned char* output = bytes.get() != nullptr ? bytes.get() : &scratch;
    if (!packBcd(text.data(), count, output, size)) {
        raise<ParameterException>(kSource, MessageId::ErrorConvertingBcdString, text);
    }
    return bytes;
}

bool isNumeric(const ByteArray& bytes)
{
    for (uint32_t i = 0; i < bytes.size(); ++i) {
        const unsigned char b = bytes.get()[i];
        if (b < '0' || b > '9') {
            return false;
        }
    }
    return true;
}

std::string toUpperCase(const std::string& text)
{
    std::string result = text;
    for (char& c : result) {
        // An explicit ASCII range keeps the result independent of the locale.
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return result;
}

std::string intToString(int32_t value)
{
    return std::to_string(value);
}

std::string pointerToString(const void* pointer)
{
    // glibc's "%p" prints "0x..." in lower case and "(nil)" for null; the
    // text callers expect is the fixed-width upper-case form.
    char buffer[2 * sizeof(uintptr_t) + 1];
    // The buffer holds two digits per pointer byte plus the terminator. With 8-byte pointers that
    // is 16 digits, and null gives 16 zeros.
    std::snprintf(buffer, sizeof buffer, "%0*" PRIXPTR, static_cast<int>(2 * sizeof(uintptr_t)),
                  reinterpret_cast<uintptr_t>(pointer));
    return buffer;
}

} // namespace SecurityApi
