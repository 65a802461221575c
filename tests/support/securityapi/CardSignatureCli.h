#pragma once

#include "Common/Values/ByteArray.h"
#include "Common/Values/RsaPublicKey.h"
#include "support/CardSignatureCheck.h"

#include <string>

namespace ZsTest {

// The openssl program as the independent party for a key read from a card:
// the key goes to it as a PEM file made of the modulus and exponent the
// card gave.

// The SubjectPublicKeyInfo PEM of the key.
std::string publicKeyPemOf(const SecurityApi::RsaPublicKey& key);

// Whether the openssl program accepts the signature, checked as `check`
// names (`dgst -verify` for PSS over the data, `pkeyutl -verify` with a
// digest for PSS and PKCS#1 over a hash, `pkeyutl -verifyrecover` for the
// raw PKCS#1 block and, without padding, the ISO 9796-2 block).
bool signatureVerifiesByCli(const SecurityApi::RsaPublicKey& key, SignatureCheck check,
                            const SecurityApi::ByteArray& message,
                            const SecurityApi::ByteArray& signature);

// `openssl pkeyutl -encrypt` of the message with the key (PKCS#1 v1.5).
SecurityApi::ByteArray encryptedByCli(const SecurityApi::RsaPublicKey& key,
                                      const SecurityApi::ByteArray& message);

} // namespace ZsTest
