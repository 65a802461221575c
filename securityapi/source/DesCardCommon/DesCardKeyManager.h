#pragma once

#include "Common/Media/KeyManager.h"

namespace SecurityApi {

class CardMedia;

// The keys of a DES card's bank access, all kept on the card: the user's
// signing and cipher keys and the bank's. The card has no key buffers and no
// digital-signature key (NotSupportedException 216, 210, 211, 213 naming
// "DES0/1").
class DesCardKeyManager : public KeyManager {
public:
    // The medium is not owned; the medium factory owns both.
    explicit DesCardKeyManager(CardMedia* card) : card_(card) {}
    ~DesCardKeyManager() override;

    HeapObjectPtr<KeyIdentifier> getEncryptionKey(const BankingAccount& account) override;
    HeapObjectPtr<KeyIdentifier> getDecryptionKey(const BankingAccount& account) override;
    HeapObjectPtr<KeyIdentifier> getSigningKey(const BankingAccount& account) override;
    HeapObjectPtr<KeyIdentifier> getVerifySignKey(const BankingAccount& account) override;
    HeapObjectPtr<KeyIdentifier> getSigningKeyBuffer(const BankingAccount& account) override;
    HeapObjectPtr<KeyIdentifier> getDecryptionKeyBuffer(const BankingAccount& account) override;
    HeapObjectPtr<KeyIdentifier> getDigitalSigningKey(const BankingAccount& account) override;
    HeapObjectPtr<KeyIdentifier> getDigitalSigningKeyBuffer(const BankingAccount& account) override;

    CardMedia* getCard() const noexcept { return card_; }

private:
    CardMedia* card_;
};

} // namespace SecurityApi
