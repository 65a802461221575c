/*
 * Passes key type and account to the base class and adds a copy of the public key's card location.
 */
#include "CardCommon/CardBankKeyIdentifier.h"

namespace SecurityApi {

CardBankKeyIdentifier::CardBankKeyIdentifier(int32_t keyType, const BankingAccount& account,
                                             const CardPublicKeyIdentifier& publicKey)
    : KeyIdentifier(keyType, account), publicKey_(publicKey)
{
}

CardBankKeyIdentifier::~CardBankKeyIdentifier() = default;

} // namespace SecurityApi
