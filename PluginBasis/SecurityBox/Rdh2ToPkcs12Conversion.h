#pragma once

#include "Common/Media/MediaFactory.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/BankingAccount.h"
#include "Common/Values/KeyInfo.h"
#include "Common/Values/PublicKeyRSA.h"
#include "Pkcs12File/Pkcs12File.h"
#include "Pkcs12File/Pkcs12RsaPrivateKey.h"
#include "RdhDisk/RsaPrivateKey.h"

#include <optional>

namespace SecurityApi {
class Rdh2DiskEbics;
} // namespace SecurityApi

namespace ZeroradaRudazazUdozar {

// What the EBICS key-file box takes from an RDH-2 file when it moves the
// user's keys into PKCS#12 form: the file in place, or upload data.

// The key pair of an RDH-2 key as OpenSSL holds it, from its components.
// The file keeps no private exponent; it is derived from the primes.
// SimpleException (message 5) when OpenSSL cannot make the key.
SecurityApi::Pkcs12RsaPrivateKey toPkcs12PrivateKey(const SecurityApi::RsaPrivateKey& key);

// The user's current authentication and digital signing key pairs of the
// access, with their numbers and versions.
struct Rdh2CurrentUserKeys {
    SecurityApi::Pkcs12RsaPrivateKey authenticationKey;
    SecurityApi::KeyInfo authenticationInfo;
    SecurityApi::Pkcs12RsaPrivateKey digitalKey;
    SecurityApi::KeyInfo digitalInfo;
};

// `factory` is the one that made `medium`.
Rdh2CurrentUserKeys readRdh2CurrentUserKeys(SecurityApi::Rdh2DiskEbics& medium,
                                            SecurityApi::MediaFactory& factory,
                                            const SecurityApi::BankingAccount& account);

// The bank's signature key (else its encryption key) of the access. None
// when the file has no such key, or holds it with an empty modulus or
// exponent: a PKCS#12 file could not store it as a certificate.
std::optional<SecurityApi::PublicKeyRSA>
readBankKeyIfPresent(SecurityApi::MediaFactory& factory, const SecurityApi::BankingAccount& account,
                     bool signatureKey);

// The bank data of upload data: one connection with the bank keys the file
// has, and one with the access's user id, bank code and country code.
SecurityApi::Pkcs12File::BankConnections
makeUploadBankConnections(SecurityApi::MediaFactory& factory,
                          const SecurityApi::BankingAccount& account);

} // namespace ZeroradaRudazazUdozar
