#pragma once

#include "Common/Values/ByteArray.h"
#include "Common/Values/KeyIdentifier.h"

#include <cstdint>

namespace SecurityApi {

// Decrypts message keys that the bank encrypted for the user's decryption
// key (type 3). Message keys are returned in sensitive arrays.
class HybridDecrypter {
public:
    // The message-key kind of the short form: the medium's standard key.
    static constexpr int32_t DefaultMessageKeyKind = 1;

    // deCryptMessageKey with the default kind.
    virtual ByteArray decryptMessageKeyDefault(const KeyIdentifier& key,
                                               const ByteArray& encryptedMessageKey);
    // Media with a single kind of message key ignore the kind.
    virtual ByteArray deCryptMessageKey(const KeyIdentifier& key,
                                        const ByteArray& encryptedMessageKey, int32_t kind) = 0;
    virtual ~HybridDecrypter();
};

} // namespace SecurityApi
