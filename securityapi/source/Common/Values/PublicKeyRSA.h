#pragma once

#include "Common/Values/ByteArray.h"
#include "Common/Values/RsaPublicKey.h"

#include <cstdint>
#include <string>

namespace SecurityApi {

// A public key of a bank or of the user as a medium stores it: modulus and
// exponent (big-endian) together with the key's number, version and name on
// the medium. RsaPublicKey, which the RSA operations take, drops the
// identity.
class PublicKeyRSA {
public:
    PublicKeyRSA();
    // Leading zero bytes of modulus and exponent are removed, the name is
    // trimmed of blanks and tabs.
    PublicKeyRSA(const ByteArray& modulus, const ByteArray& exponent, uint16_t keyNumber,
                 uint16_t keyVersion, const std::string& name);
    PublicKeyRSA(const PublicKeyRSA&) = default;
    PublicKeyRSA& operator=(const PublicKeyRSA&) = default;
    virtual ~PublicKeyRSA();

    ByteArray getModulus() const { return modulus_; }
    ByteArray getExponent() const { return exponent_; }
    std::string getName() const { return name_; }
    uint16_t getKeyNumber() const { return keyNumber_; }
    uint16_t getKeyVersion() const { return keyVersion_; }

    // Replace the bytes exactly as given (no zero stripping).
    void setModulus(const ByteArray& modulus);
    void setExponent(const ByteArray& exponent);

    // Modulus and exponent present and both key number and version non-zero.
    bool isComplete() const;

    RsaPublicKey toRsaPublicKey() const;

private:
    ByteArray modulus_;
    ByteArray exponent_;
    uint16_t keyNumber_ = 0;
    uint16_t keyVersion_ = 0;
    std::string name_;
};

} // namespace SecurityApi
