/*
 * Encrypts a message key by passing it through the card's cipher key. The card pointer is kept
 * twice, once handed to the base class and once here with the concrete type that
 * passThroughCipherKey needs.
 */
#include "DesTyp1Card/DesTyp1HybridEncrypter.h"

#include "DesTyp1Card/DesTyp1Card.h"
#include "DesTyp1Card/DesTyp1MessageKeyBlocks.h"

namespace SecurityApi {

DesTyp1HybridEncrypter::DesTyp1HybridEncrypter(DesTyp1Card* card)
    : CardHybridEncrypter(card), card_(card)
{
}

DesTyp1HybridEncrypter::~DesTyp1HybridEncrypter() = default;

ByteArray DesTyp1HybridEncrypter::encryptMessageKey(const KeyIdentifier&,
                                                    const ByteArray& messageKey)
{
    return passThroughCipherKey(*card_, messageKey, "DesTyp1HybridEncrypter::encryptMessageKey",
                                MessageId::EncryptingMessageKeyFailed);
}

} // namespace SecurityApi
