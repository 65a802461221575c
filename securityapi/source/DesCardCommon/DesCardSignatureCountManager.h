#pragma once

#include "Common/Media/SignatureCountManager.h"

namespace SecurityApi {

class CardMedia;

// The one signature counter of a DES card, whatever key is named. The card
// keeps 16 bits: a value above 65535 is refused rather than written as its
// low bits, which would start the counter again at 0 and have the bank take
// the next signatures for replays.
class DesCardSignatureCountManager : public SignatureCountManager {
public:
    static constexpr int32_t kMaxCounter = 0xFFFF;

    // The medium is not owned; the medium factory owns both.
    explicit DesCardSignatureCountManager(CardMedia* card) : card_(card) {}
    ~DesCardSignatureCountManager() override;

    int32_t getSignatureCounter(const KeyIdentifier& key) override;
    // ParameterException 487 for a value outside 0 to 65535, before any
    // command.
    void setSignatureCounter(const KeyIdentifier& key, int32_t value) override;

private:
    CardMedia* card_;
};

} // namespace SecurityApi
