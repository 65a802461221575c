#pragma once

#include "CardCommon/CardRecordFile.h"

namespace SecurityApi {

class SeccosCard;

// The MF's password descriptors EF_PWDD: records 1 to 10 tell in which
// EF_FBZ record the retry counter of a password lies.
class SeccosCardMF__EF_PWDD : public CardRecordFile {
public:
    explicit SeccosCardMF__EF_PWDD(SeccosCard* card);

    void selectParent() override;
    // The EF_FBZ record number of the password, 0 when none is found.
    virtual unsigned char getRetryCounterRecordNumber(unsigned char passwordId);

private:
    SeccosCard* card_;
};

} // namespace SecurityApi
