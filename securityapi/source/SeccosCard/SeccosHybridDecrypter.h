#pragma once

#include "Common/Media/HybridDecrypter.h"
#include "Common/Values/ByteArray.h"
#include "Common/Values/KeyIdentifier.h"

#include <cstdint>

namespace SecurityApi {

class SeccosCard;

// Has the card decipher a message key encrypted for the user (type 3):
// with the key-exchange key 03 FF, or with the authentication key 02 FF on
// a card without one. The card's answer is the message key, returned in a
// sensitive array; the kind is ignored.
class SeccosHybridDecrypter : public HybridDecrypter {
public:
    // The card is not owned and outlives the decrypter.
    explicit SeccosHybridDecrypter(SeccosCard* card);

    // ParameterException 137 for a key type other than 3, before any
    // command.
    ByteArray deCryptMessageKey(const KeyIdentifier& key, const ByteArray& encryptedMessageKey,
                                int32_t kind) override;
    ~SeccosHybridDecrypter() override;

private:
    SeccosCard* card_;
};

} // namespace SecurityApi
