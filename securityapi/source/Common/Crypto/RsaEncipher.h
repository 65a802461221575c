#pragma once

#include "Common/Values/ByteArray.h"
#include "Common/Values/RsaPublicKey.h"

#include <cstdint>

namespace SecurityApi {

// OpenSSL padding modes the callers use.
constexpr int32_t RsaPkcs1Padding = 1; // PKCS#1 v1.5 encryption padding
constexpr int32_t RsaNoPadding = 3;    // raw operation on modulus-length data

// The RSA public-key operation on the data (message keys for the bank).
// ParameterException 321 when raw data is not exactly as long as the
// modulus; CypherException 140 when OpenSSL refuses the operation.
ByteArray rsaEncipher(const RsaPublicKey& key, const ByteArray& data, int32_t paddingMode);

} // namespace SecurityApi
