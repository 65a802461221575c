#pragma once

#include "Common/Values/ByteArray.h"

namespace SecurityApi {

// Two-key Triple-DES in CBC mode (DES-EDE with K1, K2, K1) without padding,
// for key-file data; callers pad first and unpad after decryption.
class TripleDes {
public:
    TripleDes() = delete;

    // key: 16 bytes (K1, K2; parity ignored, weak keys accepted); start
    // vector: 8 bytes, not changed; data: whole 8-byte blocks. The result is
    // as long as the data. ParameterException 511 for another key length,
    // 494 for another start-vector length (the key is checked first), and a
    // ParameterException for data that is not whole blocks (a partial block
    // could not be decrypted again).
    static ByteArray encrypt(const ByteArray& key, const ByteArray& data,
                             const ByteArray& startVector);
    static ByteArray decrypt(const ByteArray& key, const ByteArray& data,
                             const ByteArray& startVector);

    // Three-key Triple-DES-CBC (K1, K2, K3 = key bytes 0-7, 8-15, 16-23),
    // otherwise as above; a key of another length than 24 bytes raises
    // ParameterException.
    static ByteArray encryptThreeKey(const ByteArray& key, const ByteArray& data,
                                     const ByteArray& startVector);
    static ByteArray decryptThreeKey(const ByteArray& key, const ByteArray& data,
                                     const ByteArray& startVector);
};

} // namespace SecurityApi
