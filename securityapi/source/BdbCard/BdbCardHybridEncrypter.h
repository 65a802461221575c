#pragma once

#include "CardCommon/CardHybridEncrypter.h"

namespace SecurityApi {

class BdbCard;

// Enciphers a message key on the chip with the bank's validated cipher key.
// A variant-1 card enciphers under its key reference 0x86 whatever the
// bank's key.
class BdbCardHybridEncrypter : public CardHybridEncrypter {
public:
    // The medium is not owned; the medium factory owns both.
    explicit BdbCardHybridEncrypter(BdbCard* card);
    ~BdbCardHybridEncrypter() override;

    // ParameterException 287 for a key other than a card bank key, 243 for
    // another key type; KeyNotValidatedException 183 while the key is not
    // validated; ParameterException 175 for a message key of other than 16
    // bytes. The card's answer without its first byte.
    ByteArray encryptMessageKey(const KeyIdentifier& key, const ByteArray& messageKey) override;

private:
    BdbCard* card_;
};

} // namespace SecurityApi
