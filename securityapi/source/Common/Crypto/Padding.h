#pragma once

#include "Common/Values/ByteArray.h"

namespace SecurityApi {

// Paddings for the symmetric encryption of key-file data.
class Padding {
public:
    Padding() = delete;

    // 0xFF bytes up to the next multiple of 8 (at least one byte; 16 bytes
    // in all for data of up to 7 bytes), the last one replaced by the number
    // of bytes added.
    static ByteArray addFFPadding(const ByteArray& data);
    // PaddingException 334 when the length byte is above 16, 202 when a
    // filler byte is not 0xFF.
    static ByteArray removeFFPadding(const ByteArray& data);

    // p = 8 - (length mod 8) bytes of value p.
    static ByteArray addBlockPadding(const ByteArray& data);
    // PaddingException 322 when the last byte is 0, above 8 or above the
    // length.
    static ByteArray removeBlockPadding(const ByteArray& data);
};

} // namespace SecurityApi
