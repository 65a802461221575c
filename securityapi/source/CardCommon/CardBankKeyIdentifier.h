#pragma once

#include "CardCommon/CardPublicKeyIdentifier.h"
#include "Common/Values/BankingAccount.h"
#include "Common/Values/KeyIdentifier.h"

#include <cstdint>

namespace SecurityApi {

// A bank key of a bank access and where its public key lies on the card.
class CardBankKeyIdentifier : public KeyIdentifier {
public:
    CardBankKeyIdentifier(int32_t keyType, const BankingAccount& account,
                          const CardPublicKeyIdentifier& publicKey);
    ~CardBankKeyIdentifier() override;

    CardPublicKeyIdentifier getPublicKeyIdentifier() const { return publicKey_; }

private:
    CardPublicKeyIdentifier publicKey_;
};

} // namespace SecurityApi
