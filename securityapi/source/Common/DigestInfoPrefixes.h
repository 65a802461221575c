#pragma once

#include "Common/ByteArray.h"

namespace SecurityApi {

// The DER DigestInfo prefixes that PKCS#1 v1.5 signatures put in front of
// the hash: SEQUENCE { AlgorithmIdentifier, OCTET STRING header }.
extern const ByteArray sha1DigestInfoPrefix;   // 15 bytes
extern const ByteArray sha256DigestInfoPrefix; // 19 bytes

} // namespace SecurityApi
