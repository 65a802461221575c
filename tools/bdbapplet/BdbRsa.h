#pragma once

#include "cardsim/CommandApdu.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct evp_pkey_st;

namespace CardSim {

// An RSA key of the BDB applet, computed with OpenSSL: the private keys the
// card generates and the public keys of the banks it reads from its IPF
// file. Numbers are big-endian.
class BdbRsaKey {
public:
    // A new key of `bits` bits with the public exponent 65537.
    static BdbRsaKey generate(int bits);
    // A public key of modulus and exponent.
    static BdbRsaKey fromPublic(const Bytes& modulus, const Bytes& exponent = {0x01, 0x00, 0x01});

    BdbRsaKey(BdbRsaKey&&) noexcept;
    BdbRsaKey& operator=(BdbRsaKey&&) noexcept;
    ~BdbRsaKey();

    Bytes modulus() const;
    size_t size() const;
    int bits() const;
    bool hasPrivate() const noexcept { return private_; }
    // x^d mod n and x^e mod n, left-padded to the modulus length; nothing
    // when x is not below n or the key has no private part.
    std::optional<Bytes> privateOperation(const Bytes& input) const;
    std::optional<Bytes> publicOperation(const Bytes& input) const;
    // The key in PEM (SubjectPublicKeyInfo, or PKCS#8 for the private key),
    // for a peer that wants it as a file.
    std::string publicPem() const;
    std::string privatePem() const;

private:
    BdbRsaKey(evp_pkey_st* key, bool hasPrivate);

    struct Deleter {
        void operator()(evp_pkey_st* key) const noexcept;
    };
    std::unique_ptr<evp_pkey_st, Deleter> key_;
    bool private_;
};

// The ISO/IEC 9796-1 message representative of a hash for a key of `bits`
// bits (big-endian, (bits + 7) / 8 bytes).
Bytes iso9796p1Block(const Bytes& hash, int bits);
// n - value, big-endian, left-padded to the length of n.
Bytes complement(const Bytes& modulus, const Bytes& value);
// The RIPEMD-160 digest.
Bytes ripemd160(const Bytes& data);

} // namespace CardSim
