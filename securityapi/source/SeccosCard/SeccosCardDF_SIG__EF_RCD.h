#pragma once

#include "CardCommon/CardRecordFile.h"

namespace SecurityApi {

class SeccosCard;

// DF_SIG's EF_RCD: a record 1 of more than one byte means that the
// signature PIN can be reset with its PUK.
class SeccosCardDF_SIG__EF_RCD : public CardRecordFile {
public:
    explicit SeccosCardDF_SIG__EF_RCD(SeccosCard* card);

    void selectParent() override;

    // Empty when the card refuses the read.
    virtual ByteArray readFirstRecord();
    bool hasData();

private:
    SeccosCard* card_;
};

} // namespace SecurityApi
