#pragma once

#include <cstdint>

// The key-type codes of a KeyIdentifier: which key of a bank access it
// names. The KeyManager operation that makes each is given alongside.
namespace SecurityApi::KeyType {

inline constexpr int32_t UserSigning = 0;              // getSigningKey
inline constexpr int32_t BankSignature = 1;            // getVerifySignKey
inline constexpr int32_t BankEncryption = 2;           // getEncryptionKey
inline constexpr int32_t UserDecryption = 3;           // getDecryptionKey
inline constexpr int32_t UserSigningBuffer = 4;        // getSigningKeyBuffer
inline constexpr int32_t UserDecryptionBuffer = 5;     // getDecryptionKeyBuffer
inline constexpr int32_t UserDigitalSigning = 6;       // getDigitalSigningKey
inline constexpr int32_t UserDigitalSigningBuffer = 7; // getDigitalSigningKeyBuffer

} // namespace SecurityApi::KeyType
