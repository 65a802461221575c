/*
 * Builds the byte string that hands a start code and up to three display texts to a TAN generator.
 * build is the entry point: it converts the texts to the generator's characters, encodes each as a
 * length-prefixed element in hexadecimal, puts the total length in front and appends a control
 * byte made of a Luhn and an XOR digit. Versions 1 to 3 and version 4 use different element
 * encoders but share the digit helpers. Everything stays hexadecimal text until the last step
 * turns it into bytes.
 */
#include "SeccosCard/ChipTanChallenge.h"

#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SimpleException.h"

#include <algorithm>
#include <array>
#include <utility>

namespace SecurityApi::ChipTanChallenge {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/SeccosCard/ChipTanChallenge"};

// The limits count characters, not encoded bytes: twelve digits reach the limit of 12 although
// they pack into six bytes.
constexpr size_t kStartCodeLimit = 8;
constexpr size_t kStartCodeLimit14 = 12;
constexpr size_t kElementLimit = 12;
constexpr size_t kLongElementLimit14 = 36;
constexpr const char* kStartCodeControlByte = "01";

// The generator's own positions for the national characters (code page
// 1252 in, 7-bit out), as on a Secoder display.
constexpr std::array<std::pair<unsigned char, char>, 9> kNationalCharacters = {{
    {0xDF, '~'},
    {0xE4, '{'},
    {0xF6, '|'},
    {0xFC, '}'},
    {0xDC, ']'},
    {0x80, '$'},
    {0xA3, '^'},
    {0xC4, '['},
    {0xD6, '\\'},
}};

bool isDigits(const std::string& text)
{
    // True for an empty text as well; encodeElement14 relies on that to encode an empty element as
    // the single byte 00.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string hexOfBytes(const std::string& text)
{
    return ByteArray(text).toHexString();
}

// The number of bytes of a hexadecimal text.
uint32_t byteCount(const std::string& hex)
{
    return static_cast<uint32_t>(hex.size() / 2);
}

// The element's data without its length byte (two hexadecimal digits).
std::string withoutLengthByte(const std::string& element)
{
    return element.size() > 2 ? element.substr(2) : std::string();
}

int crossSum(int value)
{
    // Hexadecimal digits reach 15, so a doubled one reaches 30: F counts 3 + 0 = 3 when doubled
    // and 1 + 5 = 6 when not.
    int sum = 0;
    for (; value > 0; value /= 10) {
        sum += value % 10;
    }
    return sum;
}

[[noreturn]] void tooLong(const std::string& text, size_t limit)
{
    raise<SimpleException>(kSource, "'" + text + "' exceeds length of " + std::to_string(limit) +
                                        " characters");
}

// Packed digits with an F filler in front or behind for an odd count.
std::string packedDigits(const std::string& digits, bool fillerInFront)
{
    if (digits.size() % 2 == 0) {
        return digits;
    }
    return fillerInFront ? "F" + digits : digits + "F";
}

ByteArray challengeOf(const std::string& hex)
{
    return ByteArray::fromHex(hex);
}

// The control byte: Luhn digit, then XOR digit.
std::string controlDigits(int luhn, int exclusive)
{
    return std::string(1, hexDigitChar(static_cast<unsigned>(luhn))) +
           hexDigitChar(static_cast<unsigned>(exclusive));
}

} // namespace

std::optional<int> parseHhdVersion(std::string_view text)
{
    static constexpr std::array<std::string_view, 4> kVersions = {"1.1", "1.2", "1.3", "1.4"};
    // The place in the list is the version number, so 1.4 gives 4. Only these exact spellings
    // match.
    for (size_t i = 0; i < kVersions.size(); ++i) {
        if (text == kVersions[i]) {
            return static_cast<int>(i) + 1;
        }
    }
    return std::nullopt;
}

std::string toHhdCharacters(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // char may be signed; without the cast 0xE4 would be negative and miss its table entry.
        const auto byte = static_cast<unsigned char>(c);
        const auto national =
            std::find_if(kNationalCharacters.begin(), kNationalCharacters.end(),
                         [byte](const auto& entry) { return entry.first == byte; });
        if (national != kNationalCharacters.end()) {
            out.push_back(national->second);
            continue;
        }
        constexpr std::string_view kDisplayForms = "$[\\]^{|}~";
        // These nine characters are the output side of the table. A literal { would appear as the
        // national character 0xE4 stands for, so it is refused. For the same reason a text must be
        // converted only once: a second pass would reject its own result.
        if (byte < 32 || byte > 126 || kDisplayForms.find(c) != std::string_view::npos) {
            raise<SimpleException>(kSource,
                                   "ChipTanDisplayData contains invalid characters: " + text);
        }
        out.push_back(c);
    }
    return out;
}

std::string encodeElement(const std::string& text, size_t limit, int version)
{
    if (text.size() > limit) {
        tooLong(text, limit);
    }
    if (text.empty()) {
        return {};
    }
    if (isDigits(text)) {
        // The filler's side depends on the version: 12345 becomes 03F12345 in versions 1 and 2,
        // and 0312345F in version 3.
        const std::string packed = packedDigits(text, version < 3);
        return "0" + toHexDigits(byteCount(packed)) + packed;
    }
    // The first digit marks the text as characters, the second is its length, so AB gives 124142.
    // The length must stay below 16 to fit one digit, which the limits of 8 and 12 ensure.
    return "1" + toHexDigits(static_cast<uint32_t>(text.size())) + hexOfBytes(text);
}

std::string encodeElement14(const std::string& text, size_t limit, const std::string& controlByte)
{
    if (text.size() > limit) {
        tooLong(text, limit);
    }
    // The length byte also holds flags: 0x80 announces a control byte, 0x40 marks characters
    // instead of packed digits. The longest text, 36 characters, stays below 0x40 and cannot run
    // into them. The control byte itself is not counted: 12345 with control byte 01 gives 83 01
    // 12345F.
    const uint32_t startCodeFlag = controlByte.empty() ? 0x00 : 0x80;
    if (isDigits(text)) {
        const std::string packed = packedDigits(text, false);
        return toHexByteDigits(startCodeFlag + byteCount(packed)) + controlByte + packed;
    }
    return toHexByteDigits(startCodeFlag + 0x40 + static_cast<uint32_t>(text.size())) +
           controlByte + hexOfBytes(text);
}

int luhnCheckDigit(std::string_view hexDigits, int version)
{
    int sum = 0;
    for (size_t i = 0; i < hexDigits.size(); ++i) {
        const int value = hexDigitValue(hexDigits[i]);
        // Every element is made of whole bytes, so the odd places, counted from the left, are the
        // low halves of the bytes, and these are doubled. For 1234 the sum is 1 + 4 + 3 + 8 = 16
        // and the check digit 4.
        if (i % 2 == 1) {
            sum += crossSum(2 * value);
        } else {
            // Version 1 adds an undoubled digit as it is, so a filler F counts 15 there and 6 in
            // the later versions.
            sum += version == 1 ? value : crossSum(value);
        }
    }
    // The outer remainder turns 10 into 0 when the sum is already a multiple of ten.
    return (10 - sum % 10) % 10;
}

int xorCheckDigit(std::string_view hexDigits)
{
    int result = 0;
    for (const char c : hexDigits) {
        result ^= hexDigitValue(c);
    }
    return result;
}

std::string toHexDigits(uint32_t value)
{
    // The loop below would give an empty text for zero, and toHexByteDigits could not pad that to
    // 00.
    if (value == 0) {
        return "0";
    }
    std::string digits;
    for (; value > 0; value >>= 4) {
        digits.insert(digits.begin(), hexDigitChar(value & 0x0F));
    }
    return digits;
}

std::string toHexByteDigits(uint32_t value)
{
    const std::string digits = toHexDigits(value);
    return digits.size() % 2 == 1 ? "0" + digits : digits;
}

ByteArray build(int version, const std::string& startCode, const std::string& displayData1,
                const std::string& displayData2, const std::string& displayData3)
{
    // Every text is converted first, from the last to the first: of several
    // texts with characters the generator cannot show, the failure names
    // the last.
    std::array<std::string, 3> data;
    data[2] = toHhdCharacters(displayData3);
    data[1] = toHhdCharacters(displayData2);
    data[0] = toHhdCharacters(displayData1);
    const std::string start = toHhdCharacters(startCode);
    // Checked after the conversion, so an invalid character raises even when the version is
    // unknown; otherwise an unknown version gives an empty array.
    if (version < 1 || version > 4) {
        return ByteArray();
    }
    if (version < 4) {
        const std::string startElement = encodeElement(start, kStartCodeLimit, version);
        const std::string element1 = encodeElement(data[0], kElementLimit, version);
        const std::string element2 = encodeElement(data[1], kElementLimit, version);
        const std::string elements = startElement + element1 + element2;
        // From version 2 on the length counts the control byte too. Start code 1234 alone gives 04
        // 021234 42 in version 3 and 03 021234 45 in version 1.
        const std::string lc = toHexByteDigits(byteCount(elements) + (version == 1 ? 0 : 1));
        const int exclusive = xorCheckDigit(lc + elements);
        // The Luhn digit leaves out the length bytes, while the XOR digit covers them and the
        // total length in front.
        const int luhn =
            luhnCheckDigit(withoutLengthByte(startElement) + withoutLengthByte(element1) +
                               withoutLengthByte(element2),
                           version);
        return challengeOf(lc + elements + controlDigits(luhn, exclusive));
    }
    // The first data element longer than the usual limit may be long; the
    // others keep the limit.
    std::array<size_t, 3> limits = {kElementLimit, kElementLimit, kElementLimit};
    for (size_t i = 0; i < data.size(); ++i) {
        if (data[i].size() > kElementLimit) {
            limits[i] = kLongElementLimit14;
            // A second text above 12 characters keeps the usual limit and makes encodeElement14
            // raise.
            break;
        }
    }
    std::string elements = encodeElement14(start, kStartCodeLimit14, kStartCodeControlByte);
    std::string luhnDigits = withoutLengthByte(elements);
    // Trailing empty data elements are left out.
    size_t used = data.size();
    while (used > 0 && data[used - 1].empty()) {
        --used;
    }
    // An empty element before a filled one is still written, as 00, so that the later one keeps
    // its place.
    for (size_t i = 0; i < used; ++i) {
        const std::string element = encodeElement14(data[i], limits[i], "");
        elements += element;
        luhnDigits += withoutLengthByte(element);
    }
    // Start code 1234 alone gives the element 82 01 12 34, four bytes, and with the control byte a
    // length of 05. The control byte 01 belongs to the Luhn digits: 011234 sums to 18 and gives 2.
    const std::string lc = toHexByteDigits(byteCount(elements) + 1);
    const int luhn = luhnCheckDigit(luhnDigits, version);
    const int exclusive = xorCheckDigit(lc + elements);
    return challengeOf(lc + elements + controlDigits(luhn, exclusive));
}

} // namespace SecurityApi::ChipTanChallenge
