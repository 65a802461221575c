#pragma once

#include "Common/Values/ByteArray.h"

#include <cstdint>
#include <memory>

namespace SecurityApi {

class OpensslRsaPtr;

// An RSA private key as ten big-endian byte strings, with the
// Chinese-remainder parts the key files store. A component is empty when it
// is not known. Every component but the modulus and the public exponent is
// held in a sensitive array.
class RsaPrivateKey {
public:
    RsaPrivateKey();
    // From all parts. Leading zero bytes are removed from modulus, public
    // exponent, private exponent and the primes; the two CRT factors are
    // derived.
    RsaPrivateKey(const ByteArray& modulus, const ByteArray& publicExponent,
                  const ByteArray& privateExponent, const ByteArray& prime1,
                  const ByteArray& prime2, const ByteArray& exponent1, const ByteArray& exponent2,
                  const ByteArray& coefficient);
    // From the parts a key file stores (kept as given). The public exponent
    // is 65537; coefficient and private exponent are derived.
    RsaPrivateKey(const ByteArray& modulus, const ByteArray& prime1, const ByteArray& prime2,
                  const ByteArray& exponent1, const ByteArray& exponent2,
                  const ByteArray& crtFactorP, const ByteArray& crtFactorQ);
    RsaPrivateKey(const RsaPrivateKey&) = default;
    RsaPrivateKey& operator=(const RsaPrivateKey&) = default;
    virtual ~RsaPrivateKey();

    // A new key pair with public exponent 65537 and a modulus of
    // 8 x length bits. CypherException 245 when OpenSSL cannot make it.
    static RsaPrivateKey generate(uint16_t length);

    // Copies; ContentException 530 when the component is empty.
    ByteArray getModulus() const;
    ByteArray getPublicExponent() const;
    ByteArray getPrime1() const;
    ByteArray getPrime2() const;
    ByteArray getExponent1() const;
    ByteArray getExponent2() const;
    ByteArray getCoefficient() const;
    // Copies without the emptiness check.
    ByteArray getCrtFactorP() const { return crtFactorP_; }
    ByteArray getCrtFactorQ() const { return crtFactorQ_; }

    uint32_t getModulusBitLength() const;

    // Equal in every component but the private exponent, which a key read
    // back from a file may carry in another (equivalent) form.
    bool operator==(const RsaPrivateKey& other) const;
    bool operator!=(const RsaPrivateKey& other) const { return !(*this == other); }

private:
    // The private-key operations hand the private exponent to OpenSSL.
    friend class RsaDeCypher;
    friend class RdhSignatureOperation;

    // OpenSSL's object of the key, made on the first private-key operation
    // and shared by every copy of the key: OpenSSL prepares a key on its
    // first use (Montgomery values, blinding), which costs as much as an
    // operation itself, so a key made afresh each time would halve the rate
    // of signatures. The components never change after construction.
    struct OpensslForm;
    const OpensslRsaPtr& opensslKey() const;
    // Derives coefficient and private exponent if they are still pending;
    // the caller holds the form's lock.
    void deriveLocked() const;
    const ByteArray& derivedCoefficient() const;
    // For operator==, called once the other components are equal.
    bool sameCoefficient(const RsaPrivateKey& other) const;

    ByteArray modulus_;
    ByteArray publicExponent_;
    ByteArray prime1_;
    ByteArray prime2_;
    ByteArray exponent1_;
    ByteArray exponent2_;
    ByteArray crtFactorP_;
    ByteArray crtFactorQ_;
    std::shared_ptr<OpensslForm> openssl_;
};

} // namespace SecurityApi
