#pragma once

#include "Common/Values/ByteArray.h"

#include <string_view>

namespace SecurityApi {

// The helpers with which a card class writes its commands as readable
// hexadecimal text ("00A4 000C 02 3F00"): blanks are there for the reader
// only. No state of its own.
class CardUtil {
public:
    // The bytes of the text, blanks removed; upper or lower case digits.
    static ByteArray hexToBytes(std::string_view text);
    // Header, one byte with the data length, data. ParameterException 51
    // for data of more than 255 bytes, which a short Lc cannot name.
    static ByteArray buildApdu(const ByteArray& header, const ByteArray& data);
    static ByteArray buildApdu(std::string_view header, const ByteArray& data);
    // Appends tag, BER length and value to `target`.
    static void appendTlv(ByteArray& target, std::string_view tag, const ByteArray& value);

protected:
    CardUtil() = default;
    ~CardUtil() = default;
};

} // namespace SecurityApi
