#pragma once

#include "CardCommon/CardRecordFile.h"

#include <cstdint>

namespace SecurityApi {

class SeccosCard;

// DF_TAN's EF_FBZ: byte 1 of record 2 is the TAN PIN's retry counter.
class SeccosCardDF_TAN__EF_FBZ : public CardRecordFile {
public:
    explicit SeccosCardDF_TAN__EF_FBZ(SeccosCard* card);

    void selectParent() override;

    uint16_t getRetryCounter();

private:
    SeccosCard* card_;
};

} // namespace SecurityApi
