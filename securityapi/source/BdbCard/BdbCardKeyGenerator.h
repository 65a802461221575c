#pragma once

#include "Common/Media/KeyGenerator.h"

namespace SecurityApi {

class BdbCard;

// Has the chip generate a user key pair (signing or cipher key) into the
// key's own slot, or, when the slot holds an active key, into the
// generation buffer, and keeps the key log in step.
class BdbCardKeyGenerator : public KeyGenerator {
public:
    // The medium is not owned; the medium factory owns both.
    explicit BdbCardKeyGenerator(BdbCard* card) : card_(card) {}
    ~BdbCardKeyGenerator() override;

    // ParameterException 287 for a key other than a card holder key;
    // ActionNotAllowedException 41 when the buffer is taken;
    // KeyNotValidatedException 247 for a slot neither active nor empty.
    void generateKeys(const KeyIdentifier& key) override;

private:
    BdbCard* card_;
};

} // namespace SecurityApi
