#pragma once

#include "CardCommon/CardRecordFile.h"

namespace SecurityApi {

class SeccosCard;

// The MF's EF_RCD: a record 1 of more than one byte means that the card PIN
// can be reset with its PUK.
class SeccosCardMF__EF_RCD : public CardRecordFile {
public:
    explicit SeccosCardMF__EF_RCD(SeccosCard* card);

    void selectParent() override;

    // Empty when the card refuses the read.
    virtual ByteArray readFirstRecord();
    bool hasData();

private:
    SeccosCard* card_;
};

} // namespace SecurityApi
