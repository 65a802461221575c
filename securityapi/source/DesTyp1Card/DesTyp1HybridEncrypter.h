#pragma once

#include "CardCommon/CardHybridEncrypter.h"

namespace SecurityApi {

class DesTyp1Card;

// Message keys of a DES type-1 card: made of the card's challenges and
// encrypted with the card's cipher key (key 3), which it shares with the
// bank; the key identifier names no key of its own.
class DesTyp1HybridEncrypter : public CardHybridEncrypter {
public:
    // The medium is not owned; the medium factory owns both.
    explicit DesTyp1HybridEncrypter(DesTyp1Card* card);
    ~DesTyp1HybridEncrypter() override;

    // ParameterException 266 for a length not a multiple of 8,
    // CardCommandException 319 for a refused block.
    ByteArray encryptMessageKey(const KeyIdentifier& key, const ByteArray& messageKey) override;

private:
    DesTyp1Card* card_;
};

} // namespace SecurityApi
