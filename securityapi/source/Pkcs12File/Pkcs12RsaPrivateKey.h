#pragma once

#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/ByteArray.h"
#include "Pkcs12File/OpensslDigest.h"
#include "Pkcs12File/Pkcs12RsaPublicKey.h"

#include <openssl/evp.h>

#include <cstdint>

namespace SecurityApi {

// A counted holder of one OpenSSL RSA key pair, or of none. Copies share the
// key through OpenSSL's own reference count.
class Pkcs12RsaPrivateKey : public Pkcs12RsaPublicKey {
public:
    Pkcs12RsaPrivateKey() noexcept = default;
    // Takes a reference of its own on the key (which may be null).
    explicit Pkcs12RsaPrivateKey(EVP_PKEY* key) noexcept : Pkcs12RsaPublicKey(key) {}
    Pkcs12RsaPrivateKey(const Pkcs12RsaPrivateKey& other) noexcept = default;
    Pkcs12RsaPrivateKey& operator=(const Pkcs12RsaPrivateKey&) = delete;
    ~Pkcs12RsaPrivateKey() override;

    // Shares the key of `other` and gives up the one held before.
    void assign(const Pkcs12RsaPrivateKey& other) noexcept { share(other.get()); }
    // A holder on the same key. It still carries the private parts; what
    // must hand out a bare public key makes one with Pkcs12RsaPublicKey::create.
    HeapObjectPtr<Pkcs12RsaPublicKey> publicKey() const;
    // Replaces the held key by a new key pair of `bits` bits with the public
    // exponent `exponent` (big-endian). A failed generation leaves the holder
    // empty with OpenSSL's reason queued, for the next error check to find.
    void generate(uint32_t bits, const ByteArray& exponent);

    // Signature blocks of a hash value: padded, then put through
    // privateEncrypt. PSS always encodes with SHA-256 (a 32-byte hash);
    // PKCS#1 takes the DigestInfo of SHA-1 or SHA-256 (NotSupportedException
    // 493 for any other digest); the ISO/IEC 9796 paddings raise their own
    // exceptions.
    ByteArray signPss(const ByteArray& hash) const;
    ByteArray signPkcs1(const ByteArray& hash, const OpensslDigest& digest) const;
    ByteArray signIso9796v2(const ByteArray& hash) const;
    ByteArray signIso9796v1(const ByteArray& hash) const;
    // The raw RSA private-key operation on a block of at most the modulus
    // length, as long as OpenSSL gives it back. SecurityFileException 383
    // when OpenSSL refuses (a block larger than the modulus, no key).
    ByteArray privateEncrypt(const ByteArray& block) const;
    // (number of modulus bits + 7) / 8; 0 without a key.
    uint32_t modulusLength() const;
    uint32_t modulusBits() const;
};

} // namespace SecurityApi
