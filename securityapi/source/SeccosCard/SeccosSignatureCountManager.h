#pragma once

#include "Common/Media/SignatureCountManager.h"

namespace SecurityApi {

class SeccosCard;

// The signature counters of a SECCOS card's authentication key (type 0)
// and digital-signature key (type 6), from its key descriptors; the card
// counts them itself, so they are never set.
class SeccosSignatureCountManager : public SignatureCountManager {
public:
    explicit SeccosSignatureCountManager(SeccosCard* card) : card_(card) {}
    ~SeccosSignatureCountManager() override;

    // ParameterException 287 for another key type, before any command.
    int32_t getSignatureCounter(const KeyIdentifier& key) override;
    // NotSupportedException 489.
    void setSignatureCounter(const KeyIdentifier& key, int32_t value) override;

private:
    SeccosCard* card_;
};

} // namespace SecurityApi
