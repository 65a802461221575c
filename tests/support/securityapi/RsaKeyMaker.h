#pragma once

#include "Common/Values/ByteArray.h"
#include "Common/Values/RsaPublicKey.h"
#include "RdhDisk/RsaPrivateKey.h"

#include "support/OpensslKeyMaker.h"

#include <openssl/evp.h>

#include <memory>
#include <string_view>

namespace ZsTest {

// An RSA key pair made by OpenSSL at test time, in OpenSSL's form and in
// ours. OpenSSL acts as the independent party of the cross-checks.
struct TestRsaKey {
    EvpPkeyPtr openssl;
    SecurityApi::RsaPrivateKey privateKey;
    SecurityApi::RsaPublicKey publicKey;
};

// A key of `bits` bits with public exponent 65537. Keys are made once per
// size and process, so suites can share them without paying for the
// generation again.
const TestRsaKey& rsaTestKey(int bits);

// A fresh key, not shared.
std::unique_ptr<TestRsaKey> makeRsaTestKey(int bits);

// The key of a PEM text (PKCS#1 or PKCS#8), for tests whose outcome must
// not depend on the key drawn.
std::unique_ptr<TestRsaKey> rsaTestKeyFromPem(std::string_view pem);

// OpenSSL's raw private-key operation (no padding) on a modulus-length block.
SecurityApi::ByteArray opensslPrivateRaw(const TestRsaKey& key,
                                         const SecurityApi::ByteArray& block);

// OpenSSL's own signature of the data: PKCS#1 v1.5, or PSS with MGF1 over
// the same hash and a salt as long as the hash.
SecurityApi::ByteArray opensslSign(const TestRsaKey& key, const SecurityApi::ByteArray& data,
                                   const EVP_MD* md, bool pss);
// OpenSSL's PKCS#1 v1.5 signature of a hash value made by `md` elsewhere.
SecurityApi::ByteArray opensslSignDigest(const TestRsaKey& key,
                                         const SecurityApi::ByteArray& digest, const EVP_MD* md);
bool opensslVerifyDigest(const TestRsaKey& key, const SecurityApi::ByteArray& digest,
                         const SecurityApi::ByteArray& signature, const EVP_MD* md);
bool opensslVerify(const TestRsaKey& key, const SecurityApi::ByteArray& data,
                   const SecurityApi::ByteArray& signature, const EVP_MD* md, bool pss);

} // namespace ZsTest
