#pragma once

#include "CardCommon/CardRecordFile.h"

#include <cstdint>

namespace SecurityApi {

class SeccosCard;

// The MF's retry counters EF_FBZ; EF_PWDD names the record of a password,
// whose byte 1 is its retry counter.
class SeccosCardMF__EF_FBZ : public CardRecordFile {
public:
    explicit SeccosCardMF__EF_FBZ(SeccosCard* card);

    void selectParent() override;
    uint16_t getRetryCounter(unsigned char passwordId);

private:
    SeccosCard* card_;
};

} // namespace SecurityApi
