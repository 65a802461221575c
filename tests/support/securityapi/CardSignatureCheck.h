#pragma once

#include "cardsim/CommandApdu.h"

#include <openssl/evp.h>

namespace ZsTest {

// How a card's signature is checked with the public key:
// - Pkcs1Raw: PKCS#1 type 1 over the message as given (recovered whole);
// - PssOverData: PSS over SHA-256 of the message (MGF1-SHA-256, salt 32);
// - PssOverHash: the same with the message as the hash;
// - Pkcs1Sha256: PKCS#1 v1.5 with the SHA-256 DigestInfo over the hash;
// - Iso9796Ripemd: the ISO 9796-2 block 6x .. 01, eight bytes, the hash, BC.
enum class SignatureCheck { Pkcs1Raw, PssOverData, PssOverHash, Pkcs1Sha256, Iso9796Ripemd };

// Whether OpenSSL, with the public half of the key, accepts the signature.
bool signatureVerifies(EVP_PKEY* key, SignatureCheck check, const CardSim::Bytes& message,
                       const CardSim::Bytes& signature);

} // namespace ZsTest
