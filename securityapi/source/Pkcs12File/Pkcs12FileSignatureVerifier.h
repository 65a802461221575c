#pragma once

#include "Common/Media/SignatureVerifier.h"
#include "Common/Values/RsaPublicKey.h"

#include <cstdint>

namespace SecurityApi {

class Pkcs12File;

// Checks bank signatures with the bank keys of a PKCS#12 medium, whether or
// not they count as validated. The medium's own procedure is ISO/IEC 9796-2
// over RIPEMD-160.
class Pkcs12FileSignatureVerifier : public SignatureVerifier {
public:
    explicit Pkcs12FileSignatureVerifier(Pkcs12File* medium);
    Pkcs12FileSignatureVerifier(const Pkcs12FileSignatureVerifier&) = delete;
    Pkcs12FileSignatureVerifier& operator=(const Pkcs12FileSignatureVerifier&) = delete;
    ~Pkcs12FileSignatureVerifier() override;

    bool verifyData(const KeyIdentifier& key, const ByteArray& data, const ByteArray& signature,
                    int32_t padding, int32_t hash) override;
    bool verifyDataDefault(const KeyIdentifier& key, const ByteArray& data,
                           const ByteArray& signature) override;
    bool verifyDataUnchecked(const KeyIdentifier& key, const ByteArray& data,
                             const ByteArray& signature, int32_t padding, int32_t hash) override;
    bool verifyDataUncheckedDefault(const KeyIdentifier& key, const ByteArray& data,
                                    const ByteArray& signature) override;
    bool verifyWithKey(const RsaPublicKey& key, const ByteArray& data,
                       const ByteArray& signature) override;
    virtual bool verifyWithKey(const RsaPublicKey& key, const ByteArray& data,
                               const ByteArray& signature, int32_t padding, int32_t hash);

    // The bank key of the key type (1 or 2) of the key identifier's account:
    // BankNotFoundException 19, KeyNotFoundException 11.
    RsaPublicKey getBankPublicKey(const KeyIdentifier& key) const;

private:
    Pkcs12File* medium_;
};

} // namespace SecurityApi
