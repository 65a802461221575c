/*
 * Implements the short form of message-key decryption by forwarding to the medium's own
 * deCryptMessageKey with the default kind.
 */
#include "Common/Media/HybridDecrypter.h"

namespace SecurityApi {

HybridDecrypter::~HybridDecrypter() = default;

ByteArray HybridDecrypter::decryptMessageKeyDefault(const KeyIdentifier& key,
                                                    const ByteArray& encryptedMessageKey)
{
    return deCryptMessageKey(key, encryptedMessageKey, DefaultMessageKeyKind);
}

} // namespace SecurityApi
