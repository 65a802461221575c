#pragma once

#include "Common/Messages/MessageId.h"
#include "SeccosCard/SeccosExternalBankKeyStore.h"

#include <map>
#include <string>

namespace SecurityApi {

class SeccosCard;

// The bank keys of a SECCOS card's medium in memory, for as long as the
// store lives: by a key text of the bank access, the key type ("S" signing,
// "V" cipher) and the card's medium id, such as 280_500105_USER1_S_01A2.
// The text names the user and the card: it is never traced.
class SeccosExternalMemoryBankKeyStore : public SeccosExternalBankKeyStore {
public:
    // The card is not owned and outlives the store.
    explicit SeccosExternalMemoryBankKeyStore(SeccosCard* card);
    ~SeccosExternalMemoryBankKeyStore() override;

    // BankKeysNotFoundException 10 when no key is stored under its text.
    PublicKeyRSA getBankKey(const KeyIdentifier& key) override;
    // Replaces a key stored earlier under the same text.
    void addBankKey(const KeyIdentifier& key, const PublicKeyRSA& publicKey) override;
    bool hasBankKey(const KeyIdentifier& key) override;
    bool isPersistent() const override { return false; }

private:
    // ParameterException `wrongType` for a key type other than 1 or 2;
    // SequenceException 304 before the card's medium id was read.
    std::string keyText(const KeyIdentifier& key, MessageId wrongType) const;

    SeccosCard* card_;
    std::map<std::string, PublicKeyRSA> keys_;
};

} // namespace SecurityApi
