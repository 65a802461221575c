/*
 * Copies the identifiers of one or two card key pairs into an object and records which of the
 * second ones were given.
 */
#include "CardCommon/CardHolderKeyIdentifier.h"

namespace SecurityApi {

// The flags are taken from has_value, because value_or fills an absent identifier with a default
// that a given one could equal.
CardHolderKeyIdentifier::CardHolderKeyIdentifier(
    int32_t keyType, const BankingAccount& account, const CardPublicKeyIdentifier& publicKey,
    const CardPrivateKeyIdentifier& privateKey,
    const std::optional<CardPublicKeyIdentifier>& secondPublicKey,
    const std::optional<CardPrivateKeyIdentifier>& secondPrivateKey)
    : KeyIdentifier(keyType, account), publicKey_(publicKey), privateKey_(privateKey),
      secondPublicKey_(secondPublicKey.value_or(CardPublicKeyIdentifier())),
      secondPrivateKey_(secondPrivateKey.value_or(CardPrivateKeyIdentifier())),
      hasSecondPublic_(secondPublicKey.has_value()), hasSecondPrivate_(secondPrivateKey.has_value())
{
}

CardHolderKeyIdentifier::~CardHolderKeyIdentifier() = default;

} // namespace SecurityApi
