#pragma once

#include "Common/Media/HybridEncrypter.h"
#include "Common/Values/ByteArray.h"

#include <cstdint>

namespace SecurityApi {

class CardMedia;

// The hybrid-encryption companion of a chip-card medium. Message keys come
// from the card's random-number generator; each card type encrypts them for
// the bank in its own way.
class CardHybridEncrypter : public HybridEncrypter {
public:
    // The medium is not owned; the medium factory owns both.
    explicit CardHybridEncrypter(CardMedia* card);
    ~CardHybridEncrypter() override;

    // 32 bytes for kind 0, 16 bytes for any other kind, made of GET
    // CHALLENGE answers and returned in a sensitive array. A challenge the
    // card refuses ends it with CardCommandException 320.
    ByteArray generateMessageKey(int32_t kind) override;
    // A message key of kind 1.
    ByteArray makeMessageKey() override;

protected:
    CardMedia* getCard() const noexcept { return card_; }

private:
    CardMedia* card_;
};

} // namespace SecurityApi
