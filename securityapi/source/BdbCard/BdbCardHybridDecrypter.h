#pragma once

#include "Common/Media/HybridDecrypter.h"

namespace SecurityApi {

class BdbCard;

// Deciphers a message key on the chip with the user's validated cipher key,
// whose private part never leaves the card.
class BdbCardHybridDecrypter : public HybridDecrypter {
public:
    // The medium is not owned; the medium factory owns both.
    explicit BdbCardHybridDecrypter(BdbCard* card) : card_(card) {}
    ~BdbCardHybridDecrypter() override;

    // The kind names nothing on this card. ParameterException 287 for a key
    // other than a card holder key, 243 for another key type;
    // KeyNotValidatedException 144 while the key is not validated.
    ByteArray deCryptMessageKey(const KeyIdentifier& key, const ByteArray& encryptedMessageKey,
                                int32_t kind) override;

private:
    BdbCard* card_;
};

} // namespace SecurityApi
