#pragma once

#include "Common/Values/ByteArray.h"

namespace SecurityApi {

class BdbCard;

// The signature counter of DF_BANKING: a record file (short EF identifier
// 10) of 4-byte records.
class BdbCardDF_BANKING_EF_SEQ {
public:
    explicit BdbCardDF_BANKING_EF_SEQ(BdbCard* card);

    // CardCommandException 488 unless the card answers 90 00.
    ByteArray readRecord(unsigned char recordNumber);

private:
    BdbCard* card_;
};

} // namespace SecurityApi
