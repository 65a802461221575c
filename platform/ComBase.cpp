/*
 * Defines three interface ids and converts GUIDs to and from their braced text form. Both
 * directions work field by field through fixed-width hex helpers, so leading zeros are kept and
 * text written here can be read back. Writing gives upper case, while reading takes either case
 * and rejects any other layout.
 */
#include "platform/ComBase.h"

namespace Com {

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IMalloc = {0x00000002, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

namespace {

constexpr char16_t kHex[] = u"0123456789ABCDEF";

// Works from the highest digit down: 0x46 with 4 digits uses shifts 12, 8, 4 and 0 and gives 0046.
// Bits above the requested width are dropped.
void appendHex(std::u16string& text, uint64_t value, int digits)
{
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        text.push_back(kHex[(value >> shift) & 0xF]);
    }
}

int hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    if (c >= u'A' && c <= u'F') {
        return c - u'A' + 10;
    }
    return -1;
}

// Does no bounds check, so the caller must have checked the text's length first. On failure value
// holds the digits read so far.
bool readHex(std::u16string_view text, size_t at, int digits, uint64_t& value)
{
    value = 0;
    for (int i = 0; i < digits; ++i) {
        const int digit = hexDigit(text[at + i]);
        if (digit < 0) {
            return false;
        }
        value = value << 4 | static_cast<uint64_t>(digit);
    }
    return true;
}

} // namespace

std::u16string guidToString(const GUID& guid)
{
    std::u16string text = u"{";
    appendHex(text, guid.data1, 8);
    text.push_back(u'-');
    appendHex(text, guid.data2, 4);
    text.push_back(u'-');
    appendHex(text, guid.data3, 4);
    text.push_back(u'-');
    for (int i = 0; i < 8; ++i) {
        // The first two bytes form the fourth group, the other six the last.
        if (i == 2) {
            text.push_back(u'-');
        }
        appendHex(text, guid.data4[i], 2);
    }
    text.push_back(u'}');
    return text;
}

bool guidFromString(std::u16string_view text, GUID& guid)
{
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    if (text.size() != 38 || text[0] != u'{' || text[37] != u'}' || text[9] != u'-' ||
        text[14] != u'-' || text[19] != u'-' || text[24] != u'-') {
        return false;
    }
    // Filled locally so that guid stays unchanged when a later field fails.
    GUID result;
    uint64_t value = 0;
    if (!readHex(text, 1, 8, value)) {
        return false;
    }
    result.data1 = static_cast<uint32_t>(value);
    if (!readHex(text, 10, 4, value)) {
        return false;
    }
    result.data2 = static_cast<uint16_t>(value);
    if (!readHex(text, 15, 4, value)) {
        return false;
    }
    result.data3 = static_cast<uint16_t>(value);
    // Offset 24 is a dash, hence the step from 22 to 25; the last pair ends at 36, just before the
    // brace.
    static constexpr size_t kByteAt[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!readHex(text, kByteAt[i], 2, value)) {
            return false;
        }
        result.data4[i] = static_cast<uint8_t>(value);
    }
    guid = result;
    return true;
}

} // namespace Com
