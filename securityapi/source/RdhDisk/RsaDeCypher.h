#pragma once

#include "Common/Values/ByteArray.h"
#include "RdhDisk/RsaPrivateKey.h"

namespace SecurityApi {

// The raw RSA private-key operation of the key files' hybrid decrypters.
class RsaDeCypher {
public:
    RsaDeCypher() = delete;

    // data^d mod n for data exactly as long as the modulus, as many bytes as
    // the modulus (leading zero bytes kept), in a sensitive array: the
    // result is a message key. ParameterException 176 for data of another
    // length, CypherException 179 when OpenSSL refuses the operation.
    static ByteArray decipher(const RsaPrivateKey& key, const ByteArray& data);
};

} // namespace SecurityApi
