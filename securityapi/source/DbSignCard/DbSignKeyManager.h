#pragma once

#include "Common/Media/KeyManager.h"

namespace SecurityApi {

class DbSignCard;

// The DbSign card has one user key, the signing key: every other key
// is refused, naming the operation or the card.
class DbSignKeyManager : public KeyManager {
public:
    // The medium is not owned; the medium factory owns both.
    explicit DbSignKeyManager(DbSignCard* card) : card_(card) {}
    ~DbSignKeyManager() override;

    HeapObjectPtr<KeyIdentifier> getEncryptionKey(const BankingAccount& account) override;
    HeapObjectPtr<KeyIdentifier> getDecryptionKey(const BankingAccount& account) override;
    // Key type 0 for the account; nothing goes to the card.
    HeapObjectPtr<KeyIdentifier> getSigningKey(const BankingAccount& account) override;
    HeapObjectPtr<KeyIdentifier> getVerifySignKey(const BankingAccount& account) override;
    HeapObjectPtr<KeyIdentifier> getSigningKeyBuffer(const BankingAccount& account) override;
    HeapObjectPtr<KeyIdentifier> getDecryptionKeyBuffer(const BankingAccount& account) override;
    HeapObjectPtr<KeyIdentifier> getDigitalSigningKey(const BankingAccount& account) override;
    HeapObjectPtr<KeyIdentifier> getDigitalSigningKeyBuffer(const BankingAccount& account) override;

    DbSignCard* getCard() const noexcept { return card_; }

private:
    DbSignCard* card_;
};

} // namespace SecurityApi
