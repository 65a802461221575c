#pragma once

#include "Common/Media/KeyManager.h"

namespace SecurityApi {

class SeccosCard;

// Names the keys of a bank access on a SECCOS card; the card has no buffer
// for newly generated keys, so the buffer keys are refused.
class SeccosKeyManager : public KeyManager {
public:
    explicit SeccosKeyManager(SeccosCard* card) : card_(card) {}
    ~SeccosKeyManager() override;

    HeapObjectPtr<KeyIdentifier> getEncryptionKey(const BankingAccount& account) override;
    HeapObjectPtr<KeyIdentifier> getDecryptionKey(const BankingAccount& account) override;
    HeapObjectPtr<KeyIdentifier> getSigningKey(const BankingAccount& account) override;
    HeapObjectPtr<KeyIdentifier> getVerifySignKey(const BankingAccount& account) override;
    HeapObjectPtr<KeyIdentifier> getSigningKeyBuffer(const BankingAccount& account) override;
    HeapObjectPtr<KeyIdentifier> getDecryptionKeyBuffer(const BankingAccount& account) override;
    HeapObjectPtr<KeyIdentifier> getDigitalSigningKey(const BankingAccount& account) override;
    HeapObjectPtr<KeyIdentifier> getDigitalSigningKeyBuffer(const BankingAccount& account) override;

    SeccosCard* getCard() const noexcept { return card_; }

private:
    SeccosCard* card_;
};

} // namespace SecurityApi
