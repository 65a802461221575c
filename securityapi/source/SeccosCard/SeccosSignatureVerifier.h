#pragma once

#include "Common/Media/SignatureVerifier.h"
#include "Common/Values/ByteArray.h"
#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/RsaPublicKey.h"

#include <cstdint>

namespace SecurityApi {

class SeccosCard;
class SeccosKeyStateManager;
class SeccosPublicKeyStore;

// Checks signatures in software with a bank's key from the bank key store
// or a card holder's key read from the card. The checked forms first
// require the bank signing key to be validated and present. PSS with
// SHA-256 is checked over SHA-256 of the data, as the card signs it;
// verifyWithKey checks the data as given.
class SeccosSignatureVerifier : public SignatureVerifier {
public:
    // None is owned; all outlive the verifier.
    SeccosSignatureVerifier(SeccosCard* card, SeccosPublicKeyStore* publicKeys,
                            SeccosKeyStateManager* keyStates);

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
    ~SeccosSignatureVerifier() override;

    virtual bool verify(const KeyIdentifier& key, const ByteArray& data, const ByteArray& signature,
                        int32_t padding, int32_t hash, bool checkKey);
    virtual bool verifyWithDefaultMethod(const KeyIdentifier& key, const ByteArray& data,
                                         const ByteArray& signature, bool checkKey);
    // KeyNotValidatedException 12 when the bank signing key is not
    // validated, BankKeysNotFoundException 532 when it is not in the store.
    virtual void checkBankSigningKey(const KeyIdentifier& key);

private:
    bool isSeccos6Or7() const;

    SeccosCard* card_;
    SeccosPublicKeyStore* publicKeys_;
    SeccosKeyStateManager* keyStates_;
};

} // namespace SecurityApi
