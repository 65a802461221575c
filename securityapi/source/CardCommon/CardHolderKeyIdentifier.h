/*
 * Holds where a user's key pair lies on the card, and optionally a second pair, while the key type
 * and the account go to the base class. The constructor fills all fields and there are no setters;
 * the getters hand out copies, so callers cannot change the stored identifiers.
 */
#pragma once

#include "CardCommon/CardPrivateKeyIdentifier.h"
#include "CardCommon/CardPublicKeyIdentifier.h"
#include "Common/Values/BankingAccount.h"
#include "Common/Values/KeyIdentifier.h"

#include <cstdint>
#include <optional>

namespace SecurityApi {

// A user key pair on the card, with an optional second pair. A second
// identifier that is not given reads as key 0, version 0.
class CardHolderKeyIdentifier : public KeyIdentifier {
public:
    // The two second identifiers are independent of each other: one may be given without the
    // other.
    CardHolderKeyIdentifier(int32_t keyType, const BankingAccount& account,
                            const CardPublicKeyIdentifier& publicKey,
                            const CardPrivateKeyIdentifier& privateKey,
                            const std::optional<CardPublicKeyIdentifier>& secondPublicKey,
                            const std::optional<CardPrivateKeyIdentifier>& secondPrivateKey);
    ~CardHolderKeyIdentifier() override;

    CardPublicKeyIdentifier getPublicKeyIdentifier() const { return publicKey_; }
    CardPrivateKeyIdentifier getPrivateKeyIdentifier() const { return privateKey_; }
    CardPublicKeyIdentifier getSecondPublicKeyIdentifier() const { return secondPublicKey_; }
    CardPrivateKeyIdentifier getSecondPrivateKeyIdentifier() const { return secondPrivateKey_; }
    // Ask this before using the second public key, since a given identifier with key 0, version 0
    // looks like an absent one.
    bool hasSecondPublicKey() const noexcept { return hasSecondPublic_ != 0; }
    bool hasSecondPrivateKey() const noexcept { return hasSecondPrivate_ != 0; }

private:
    CardPublicKeyIdentifier publicKey_;
    CardPrivateKeyIdentifier privateKey_;
    CardPublicKeyIdentifier secondPublicKey_;
    CardPrivateKeyIdentifier secondPrivateKey_;
    unsigned char hasSecondPublic_;
    unsigned char hasSecondPrivate_;
};

} // namespace SecurityApi
