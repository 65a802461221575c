#pragma once

#include "CardCommon/CardRecordFile.h"

#include <cstdint>

namespace SecurityApi {

class SeccosCard;

// DF_SIG's EF_FBZ: byte 1 of record 1 is the signature PIN's retry counter.
class SeccosCardDF_SIG__EF_FBZ : public CardRecordFile {
public:
    explicit SeccosCardDF_SIG__EF_FBZ(SeccosCard* card);

    void selectParent() override;

    uint16_t getRetryCounter();

private:
    SeccosCard* card_;
};

} // namespace SecurityApi
