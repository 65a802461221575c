#pragma once

#include "Rdh2Disk/Rdh2DiskSigner.h"
#include "Rdh2DiskEbics/Rdh2DiskEbics.h"

namespace SecurityApi {

// The signatures of the EBICS user keys on an RDH-2 key file: the
// authentication key (type 0, new one 4) is the file's decryption key pair,
// the electronic-signature key (6) its signing key. The forms with
// procedure codes sign with any of ISO/IEC 9796-2, PKCS#1 v1.5 (SHA-1 or
// SHA-256 DigestInfo) or RSASSA-PSS; the other forms choose by key type:
// PKCS#1 v1.5 with SHA-1 for authentication, ISO/IEC 9796-2 with
// RIPEMD-160 for the electronic signature. Signatures are always raw.
// Signatures by types 0 and 6 raise the file's counter once they exist.
class Rdh2DiskEbicsSigner : public Rdh2DiskSigner {
public:
    explicit Rdh2DiskEbicsSigner(Rdh2DiskEbics* medium);
    ~Rdh2DiskEbicsSigner() override;

    // Hashes the data by the hash code (NotSupportedException 493 for an
    // unknown one) and signs the hash value.
    ByteArray signData(const KeyIdentifier& key, const ByteArray& data, int32_t padding,
                       int32_t hash) override;
    ByteArray signDataDefault(const KeyIdentifier& key, const ByteArray& data) override;
    // NotSupportedException 493 for an unknown padding code, or for PKCS#1
    // with a hash code other than SHA-1 and SHA-256. PSS takes a 32-byte
    // SHA-256 value (PaddingException 395 for any other length).
    ByteArray signHashValue(const KeyIdentifier& key, const ByteArray& hashValue, int32_t padding,
                            int32_t hash) override;
    ByteArray signHashValueDefault(const KeyIdentifier& key, const ByteArray& hashValue) override;
    // SHA-1 for types 0 and 4, RIPEMD-160 for type 6.
    ByteArray hashData(const KeyIdentifier& key, const ByteArray& data) override;

private:
    // The padding and hash codes of the key type's own procedure;
    // ParameterException 287 for a type without one.
    static std::pair<int32_t, int32_t> procedureOf(const KeyIdentifier& key);
    static ByteArray prepareEbicsBlock(const RsaPrivateKey& key, const ByteArray& hashValue,
                                       int32_t padding, int32_t hash);

    Rdh2DiskEbics* ebicsMedium_;
};

} // namespace SecurityApi
