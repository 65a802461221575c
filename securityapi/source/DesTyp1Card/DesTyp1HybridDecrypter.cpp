/*
 * Decrypts a message key by passing it to the card in blocks through the routine that encryption
 * uses too. Only the operation name and the message for a refused block are its own.
 */
#include "DesTyp1Card/DesTyp1HybridDecrypter.h"

#include "DesTyp1Card/DesTyp1Card.h"
#include "DesTyp1Card/DesTyp1MessageKeyBlocks.h"

namespace SecurityApi {

DesTyp1HybridDecrypter::~DesTyp1HybridDecrypter() = default;

ByteArray DesTyp1HybridDecrypter::deCryptMessageKey(const KeyIdentifier&,
                                                    const ByteArray& encryptedMessageKey, int32_t)
{
    return passThroughCipherKey(*card_, encryptedMessageKey,
                                "DesTyp1HybridDecrypter::deCryptMessageKey",
                                MessageId::DecryptingMessageKeyFailed);
}

} // namespace SecurityApi
