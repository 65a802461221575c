#pragma once

#include "Common/Values/ByteArray.h"
#include "Common/Values/RsaPublicKey.h"

namespace SecurityApi {

// The raw public-key operation of the signature verifiers: s^e mod n for the
// signature put to the modulus length with leading zero bytes (a longer
// signature fails with the ByteArray's message 51). Returns true and the
// modulus-length result, or false when OpenSSL refuses the operation (for
// example a signature not below the modulus).
bool rsaPublicOperation(const RsaPublicKey& key, const ByteArray& signature, ByteArray& result);

} // namespace SecurityApi
