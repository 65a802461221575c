#pragma once

#include "Common/Media/KeyGenerator.h"

namespace SecurityApi {

class SeccosCard;

// A SECCOS card's keys are made when the card is personalised: generation
// is refused.
class SeccosKeyGenerator : public KeyGenerator {
public:
    explicit SeccosKeyGenerator(SeccosCard* card) : card_(card) {}
    ~SeccosKeyGenerator() override;

    // NotSupportedException 246.
    void generateKeys(const KeyIdentifier& key) override;

    SeccosCard* getCard() const noexcept { return card_; }

private:
    SeccosCard* card_;
};

} // namespace SecurityApi
