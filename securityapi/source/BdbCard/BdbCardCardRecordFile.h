#pragma once

#include "CardCommon/CardRecordFile.h"

#include <string>

namespace SecurityApi {

class BdbCard;

// A record file of the BDB card, addressed by its short EF identifier.
// Every update presents the terminal code first.
class BdbCardCardRecordFile : public CardRecordFile {
public:
    BdbCardCardRecordFile(BdbCard* card, unsigned char shortId, std::string name,
                          unsigned char recordLength);
    ~BdbCardCardRecordFile() override;

    void update(unsigned char recordNumber, const ByteArray& data) override;

protected:
    BdbCard* getBdbCard() const noexcept { return card_; }

private:
    BdbCard* card_;
};

} // namespace SecurityApi
