#pragma once

#include "Common/Values/ByteArray.h"

#include <cstdint>

namespace SecurityApi {

// The values that protect an RDH-1 key file. The key name comes from the
// user id, the password key (key 1: two-key Triple-DES, encrypts the private
// keys) from the password and the key name, the MAC key (key 2: keys the file
// and ring MACs) from the password key and a 16-byte constant that the
// deployment sets. Both keys are sensitive.
inline constexpr uint32_t kRdh1KeyLength = 16;
inline constexpr uint32_t kRdh1MacKeyConstantLength = 16;
inline constexpr uint32_t kRdh1MaxKeyNameLength = 8;

// The first 8 bytes of the user id, each taken as a character: A-Z and a-z
// in upper case, every other byte (digits, punctuation, blanks, bytes above
// 127) as "V". A key name maps to itself.
ByteArray userIdToKeyName(const ByteArray& userId);

// MDC-2 of the password followed by the key name, 0xFF-padded to whole
// blocks.
ByteArray derivePasswordKey(const ByteArray& password, const ByteArray& keyName);

// ParameterException unless the constant is 16 bytes: another value would
// make key files that no other installation opens.
void requireMacKeyConstant(const ByteArray& macKeyConstant);

// The MDC-2 digest of the 0xFF-padded constant, encrypted with Triple-DES-CBC
// under the password key and a zero start vector. ParameterException 511
// for a password key of another length than 16 bytes, the refusal of
// requireMacKeyConstant for a constant of another length.
ByteArray deriveMacKey(const ByteArray& passwordKey, const ByteArray& macKeyConstant);

} // namespace SecurityApi
