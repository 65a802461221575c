#pragma once

#include "Common/Media/SignatureCountManager.h"

namespace SecurityApi {

class BdbCard;

// The BDB card's signature counter, read from EF_SEQ; the card raises it
// itself, so it cannot be set.
class BdbCardSignatureCountManager : public SignatureCountManager {
public:
    // The medium is not owned; the medium factory owns both.
    explicit BdbCardSignatureCountManager(BdbCard* card) : card_(card) {}
    ~BdbCardSignatureCountManager() override;

    int32_t getSignatureCounter(const KeyIdentifier& key) override;
    // NotSupportedException 489.
    void setSignatureCounter(const KeyIdentifier& key, int32_t value) override;

private:
    BdbCard* card_;
};

} // namespace SecurityApi
