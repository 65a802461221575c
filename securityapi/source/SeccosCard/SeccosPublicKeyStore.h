#pragma once

#include "Common/Media/PublicKeyStore.h"
#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/KeyInfo.h"
#include "Common/Values/PublicKeyRSA.h"
#include "Common/Values/RsaPublicKey.h"
#include "SeccosCard/SeccosExternalMemoryBankKeyStore.h"

namespace SecurityApi {

class SeccosCard;

// The public keys of a SECCOS card's medium: the bank's keys (types 1 and
// 2) in a memory store beside the card, which lives and dies with this
// store; the card holder's keys (types 0, 3 and 6) from the key files of
// DF_SIG, with number and version from the bank entry. Nothing is cached:
// every call reads the card again.
class SeccosPublicKeyStore : public PublicKeyStore {
public:
    // The card is not owned and outlives the store.
    explicit SeccosPublicKeyStore(SeccosCard* card);
    ~SeccosPublicKeyStore() override;

    PublicKeyRSA getKey(const KeyIdentifier& key) override;
    RsaPublicKey getRsaPublicKey(const KeyIdentifier& key) override;
    // A bank key replaces an earlier one; other types: ParameterException 14.
    void setKey(const KeyIdentifier& key, const PublicKeyRSA& publicKey) override;

    // Bank keys only: ParameterException 15 for other types.
    bool hasBankKey(const KeyIdentifier& key);
    bool isBankKeyStorePersistent(const KeyIdentifier& key);
    PublicKeyRSA getBankKey(const KeyIdentifier& key);
    KeyInfo getKeyInfo(const KeyIdentifier& key);
    PublicKeyRSA getCardHolderKey(const KeyIdentifier& key);
    // The key file of the type: 81 82 n modulus 82 82 e exponent;
    // ContentException 263 for another structure, 262 for a length of 0.
    RsaPublicKey readCardHolderRsaKey(const KeyIdentifier& key);
    KeyInfo getBankKeyInfo(const KeyIdentifier& key);
    KeyInfo getCardHolderKeyInfo(const KeyIdentifier& key);

private:
    ByteArray readKeyFile(int32_t keyType, uint16_t offset, uint16_t length);

    SeccosCard* card_;
    SeccosExternalMemoryBankKeyStore bankKeys_;
};

} // namespace SecurityApi
