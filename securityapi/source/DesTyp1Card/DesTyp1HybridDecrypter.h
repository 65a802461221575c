#pragma once

#include "Common/Media/HybridDecrypter.h"

namespace SecurityApi {

class DesTyp1Card;

// Decrypts message keys with the card's cipher key (key 3), the operation
// the encrypter uses; kind and key identifier name nothing on this card.
class DesTyp1HybridDecrypter : public HybridDecrypter {
public:
    // The medium is not owned; the medium factory owns both.
    explicit DesTyp1HybridDecrypter(DesTyp1Card* card) : card_(card) {}
    ~DesTyp1HybridDecrypter() override;

    // ParameterException 266 for a length not a multiple of 8,
    // CardCommandException 318 for a refused block.
    ByteArray deCryptMessageKey(const KeyIdentifier& key, const ByteArray& encryptedMessageKey,
                                int32_t kind) override;

private:
    DesTyp1Card* card_;
};

} // namespace SecurityApi
