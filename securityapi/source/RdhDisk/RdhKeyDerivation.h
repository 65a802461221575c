#pragma once

#include "Common/Values/ByteArray.h"

#include <cstdint>

namespace SecurityApi {

// The two file keys of an RDH key file, derived from its password with
// PBKDF2: HMAC-SHA-1 for RDH-2, HMAC-SHA-256 for RDH-10. The cipher key (24
// bytes, three DES keys) protects the private keys, the MAC key (20 or 32
// bytes) the whole file. Every derived key is a sensitive ByteArray.
class RdhKeyDerivation {
public:
    enum class Variant { Rdh2, Rdh10 };

    static constexpr uint32_t kCipherKeyLength = 24;

    struct FileKeys {
        ByteArray cipherKey;
        ByteArray macKey;
    };

    explicit RdhKeyDerivation(Variant variant) noexcept : variant_(variant) {}

    Variant getVariant() const noexcept { return variant_; }
    // 20 (RDH-2) or 32 (RDH-10): the length of the MAC key and of the MAC.
    uint32_t getMacLength() const noexcept;

    // The password is used as given. A count of 0 counts as 1: both give the
    // first HMAC value alone.
    ByteArray deriveCipherKey(const ByteArray& password, const ByteArray& salt,
                              uint32_t count) const;
    ByteArray deriveMacKey(const ByteArray& password, const ByteArray& salt, uint32_t count) const;
    // Both keys from one run: PBKDF2 output is a prefix stream, so the shorter
    // key is the start of the longer one, byte for byte as the two single
    // derivations give them.
    FileKeys deriveKeys(const ByteArray& password, const ByteArray& salt, uint32_t count) const;

    ByteArray computeMac(const ByteArray& macKey, const ByteArray& data) const;

private:
    ByteArray derive(const ByteArray& password, const ByteArray& salt, uint32_t count,
                     uint32_t length) const;

    Variant variant_;
};

} // namespace SecurityApi
