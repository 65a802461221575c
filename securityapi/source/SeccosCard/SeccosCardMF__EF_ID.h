#pragma once

#include "CardCommon/CardRecordFile.h"

namespace SecurityApi {

class SeccosCard;

// The MF's EF_ID: record 1, read once per object, tells the card generation
// in its byte 23.
class SeccosCardMF__EF_ID : public CardRecordFile {
public:
    explicit SeccosCardMF__EF_ID(SeccosCard* card);

    void selectParent() override;
    virtual ByteArray getContent();
    // SelectCardApplicationException (66) when record 1 has no byte 23.
    virtual unsigned char getSeccosVersionByte();
    virtual SeccosCardMF__EF_ID& load();

private:
    SeccosCard* card_;
    ByteArray content_;
    bool loaded_ = false;
};

} // namespace SecurityApi
