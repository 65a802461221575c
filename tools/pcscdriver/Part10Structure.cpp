/*
 * Reads the PIN structures sent to a reader and builds the card command with the typed digits in
 * it. The two parsers check the fixed header and the length field before they keep the fields.
 * insertPins() then takes the carried command apart, has insertPin() write each PIN bit by bit
 * over the data, and joins the parts again with a new Lc. Nothing is kept between calls, and input
 * that cannot be used gives null.
 */
#include "pcscdriver/Part10Structure.h"

#include <algorithm>

namespace PcscDriver {

namespace {

// Both headers end in the four-byte length of the command, at offset 15 here and at 20 for a
// change.
constexpr size_t kVerifyHeader = 19;
constexpr size_t kModifyHeader = 24;
constexpr size_t kApduHeader = 4;
constexpr uint8_t kFiller = 0xFF;

uint32_t le32(const Bytes& b, size_t at)
{
    // Each byte is widened before the shift, as shifting a promoted int by 24 could overflow its
    // sign bit. The caller must ensure that four bytes exist at this offset.
    return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) |
           (uint32_t(b[at + 3]) << 24);
}

uint16_t le16(const Bytes& b, size_t at)
{
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// Writes `count` bits of `value` at bit `position` of the data, counting
// from the most significant bit of the first byte; grows the data with
// filler as needed.
void writeBits(Bytes& data, size_t position, size_t count, uint32_t value)
{
    const size_t end = (position + count + 7) / 8;
    if (data.size() < end) {
        data.resize(end, kFiller);
    }
    for (size_t i = 0; i < count; ++i) {
        const size_t bit = position + i;
        const bool set = ((value >> (count - 1 - i)) & 1u) != 0;
        // Bit 10 is mask 20 (hex) in byte 1. Zero bits are cleared as well, so filler or template
        // bits do not show through.
        const auto mask = static_cast<uint8_t>(0x80 >> (bit % 8));
        data[bit / 8] =
            static_cast<uint8_t>(set ? (data[bit / 8] | mask) : (data[bit / 8] & ~mask));
    }
}

// One PIN into the command data, its block beginning at byte `base`.
bool insertPin(Bytes& data, size_t base, const std::string& pin, const PinStructure& s)
{
    // Format 89 (hex) means byte units, position 1, left-justified, type 1; 82 means position 0
    // and type 2.
    const bool byteUnits = (s.formatString & 0x80) != 0;
    const size_t position = (s.formatString >> 3) & 0x0F;
    const bool rightJustified = (s.formatString & 0x04) != 0;
    const uint8_t type = s.formatString & 0x03;
    // Block string 47 (hex) means a length field of 4 bits and a block of 7 bytes.
    const size_t lengthBits = s.pinBlockString >> 4;
    const size_t blockBytes = s.pinBlockString & 0x0F;
    const bool lengthByteUnits = (s.pinLengthFormat & 0x10) != 0;
    const size_t lengthPosition = s.pinLengthFormat & 0x0F;
    if (type == 0x03 || pin.empty() ||
        !std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    // Type 1 packs two digits into a byte; type 0 stores the digit's value and type 2 its ASCII
    // character, each in a full byte.
    const size_t digitBits = type == 0x01 ? 4 : 8;
    const size_t pinBits = pin.size() * digitBits;
    // A block size of 0 makes the block exactly as long as the PIN.
    const size_t blockBits = blockBytes == 0 ? pinBits : blockBytes * 8;
    if (blockBits < pinBits) {
        return false;
    }
    size_t start = base * 8 + position * (byteUnits ? 8 : 1);
    if (rightJustified) {
        // Four packed digits in an 8-byte block move right by 64 - 16 = 48 bits.
        start += blockBits - pinBits;
    }
    for (size_t i = 0; i < pin.size(); ++i) {
        const auto digit = static_cast<uint32_t>(pin[i] - '0');
        const uint32_t value = type == 0x02 ? '0' + digit : digit;
        writeBits(data, start + i * digitBits, digitBits, value);
    }
    if (lengthBits > 0) {
        // With length format 04 and 4 length bits, a four-digit PIN turns a first byte 20 into 24
        // and leaves its high half alone.
        writeBits(data, base * 8 + lengthPosition * (lengthByteUnits ? 8 : 1), lengthBits,
                  static_cast<uint32_t>(pin.size()));
    }
    return true;
}

} // namespace

std::optional<PinStructure> PinStructure::parseVerify(const Bytes& b)
{
    // The size test must come first, since le32() reads up to offset 18 without a check.
    if (b.size() < kVerifyHeader || le32(b, 15) != b.size() - kVerifyHeader) {
        return std::nullopt;
    }
    PinStructure s;
    s.timerOut = b[0];
    s.timerOut2 = b[1];
    s.formatString = b[2];
    s.pinBlockString = b[3];
    s.pinLengthFormat = b[4];
    s.maxDigits = b[5];
    s.minDigits = b[6];
    s.entryValidation = b[7];
    s.numberMessage = b[8];
    s.langId = le16(b, 9);
    s.msgIndex[0] = b[11];
    s.command.assign(b.begin() + kVerifyHeader, b.end());
    return s;
}

std::optional<PinStructure> PinStructure::parseModify(const Bytes& b)
{
    if (b.size() < kModifyHeader || le32(b, 20) != b.size() - kModifyHeader) {
        return std::nullopt;
    }
    PinStructure s;
    s.modify = true;
    s.timerOut = b[0];
    s.timerOut2 = b[1];
    s.formatString = b[2];
    s.pinBlockString = b[3];
    s.pinLengthFormat = b[4];
    s.insertionOffsetOld = b[5];
    s.insertionOffsetNew = b[6];
    s.maxDigits = b[7];
    s.minDigits = b[8];
    s.confirmPin = b[9];
    s.entryValidation = b[10];
    s.numberMessage = b[11];
    s.langId = le16(b, 12);
    s.msgIndex[0] = b[14];
    s.msgIndex[1] = b[15];
    s.msgIndex[2] = b[16];
    s.command.assign(b.begin() + kModifyHeader, b.end());
    return s;
}

std::optional<Bytes> insertPins(const PinStructure& s, const std::string& currentPin,
                                const std::string& newPin, bool digitsAtInsertionOffset)
{
    const Bytes& t = s.command;
    if (t.size() < kApduHeader) {
        return std::nullopt;
    }
    Bytes data;
    Bytes trailer;
    if (t.size() > kApduHeader) {
        const size_t lc = t[kApduHeader];
        // Limits the data to the bytes present when Lc claims more. Whatever follows the data is
        // kept as the trailer and put back unchanged.
        const size_t end = std::min(t.size(), kApduHeader + 1 + lc);
        data.assign(t.begin() + kApduHeader + 1, t.begin() + static_cast<ptrdiff_t>(end));
        trailer.assign(t.begin() + static_cast<ptrdiff_t>(end), t.end());
    }
    // A change's blocks begin at its insertion offsets; the KOBIL reading
    // has the digits there, so the block begins PIN-position bytes before.
    const auto base = [&](uint8_t offset) -> std::optional<size_t> {
        if (!digitsAtInsertionOffset || (s.formatString & 0x80) == 0) {
            return offset;
        }
        const size_t position = (s.formatString >> 3) & 0x0F;
        // The subtraction below would wrap around for a smaller offset. With offset 9 and position
        // 1 the base is 8, and insertPin() adds the position again to reach 9.
        if (offset < position) {
            return std::nullopt;
        }
        return offset - position;
    };
    if (!s.modify) {
        if (!insertPin(data, 0, currentPin, s)) {
            return std::nullopt;
        }
    } else {
        // When the current PIN is not typed, the template bytes at its offset stay as they are.
        if (s.currentPinTyped()) {
            const auto at = base(s.insertionOffsetOld);
            if (!at || !insertPin(data, *at, currentPin, s)) {
                return std::nullopt;
            }
        }
        const auto at = base(s.insertionOffsetNew);
        if (!at || !insertPin(data, *at, newPin, s)) {
            return std::nullopt;
        }
    }
    // Lc is a single byte, so grown data beyond 255 bytes cannot be expressed.
    if (data.size() > 255) {
        return std::nullopt;
    }
    Bytes command(t.begin(), t.begin() + kApduHeader);
    command.push_back(static_cast<uint8_t>(data.size()));
    command.insert(command.end(), data.begin(), data.end());
    command.insert(command.end(), trailer.begin(), trailer.end());
    return command;
}

} // namespace PcscDriver
