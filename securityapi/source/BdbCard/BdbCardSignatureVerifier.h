#pragma once

#include "Common/Media/SignatureVerifier.h"

namespace SecurityApi {

class BdbCard;
class PublicKeyStore;

// Checks a bank's signature: variant-2 and -3 cards verify on the chip with
// the bank's stored key, and once more with n - s when the chip refuses s
// (Annex A leaves either form); variant-1 cards in software with the bank
// key read from the card and the exponent 65537.
class BdbCardSignatureVerifier : public SignatureVerifier {
public:
    // Neither is owned; the medium factory owns them all.
    BdbCardSignatureVerifier(BdbCard* card, PublicKeyStore* keyStore)
        : card_(card), keyStore_(keyStore)
    {
    }
    ~BdbCardSignatureVerifier() override;

    // NotSupportedException 207 for kinds other than ISO 9796-1 and
    // RIPEMD-160.
    bool verifyData(const KeyIdentifier& key, const ByteArray& data, const ByteArray& signature,
                    int32_t padding, int32_t hash) override;
    // With the bank-key check on variant-2 and -3 cards: ParameterException
    // 243 for a key other than the bank signing key, KeyNotValidatedException
    // 536 while it is not validated.
    bool verifyDataDefault(const KeyIdentifier& key, const ByteArray& data,
                           const ByteArray& signature) override;
    bool verifyDataUnchecked(const KeyIdentifier& key, const ByteArray& data,
                             const ByteArray& signature, int32_t padding, int32_t hash) override;
    bool verifyDataUncheckedDefault(const KeyIdentifier& key, const ByteArray& data,
                                    const ByteArray& signature) override;
    bool verifyWithKey(const RsaPublicKey& key, const ByteArray& data,
                       const ByteArray& signature) override;

private:
    bool verify(const KeyIdentifier& key, const ByteArray& data, const ByteArray& signature,
                bool checkBankKey);

    BdbCard* card_;
    PublicKeyStore* keyStore_;
};

} // namespace SecurityApi
