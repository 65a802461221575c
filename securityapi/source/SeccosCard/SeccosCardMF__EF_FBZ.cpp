/*
 * Finds a password's retry counter in two steps: EF_PWDD is searched for the record number that
 * belongs to the password id, then that record is read here and its second byte is the result.
 */
#include "SeccosCard/SeccosCardMF__EF_FBZ.h"

#include "Common/Exceptions/ContentException.h"
#include "Common/Exceptions/Raise.h"
#include "SeccosCard/SeccosCard.h"
#include "SeccosCard/SeccosCardMF__EF_PWDD.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/SeccosCard/SeccosCardMF__EF_FBZ"};

} // namespace

SeccosCardMF__EF_FBZ::SeccosCardMF__EF_FBZ(SeccosCard* card)
    : CardRecordFile(card, ByteArray::fromHex("0016"), "MF__EF_FBZ", 0), card_(card)
{
}

void SeccosCardMF__EF_FBZ::selectParent()
{
    card_->selectMF();
}

uint16_t SeccosCardMF__EF_FBZ::getRetryCounter(unsigned char passwordId)
{
    const unsigned char number =
        SeccosCardMF__EF_PWDD(card_).getRetryCounterRecordNumber(passwordId);
    // 0 is the search's answer for a password without a record, so no read is tried.
    if (number == 0) {
        raise<ContentException>(kSource, MessageId::FileFormatInconsistent);
    }
    const ByteArray record = read(number);
    // Byte 1 needs a record of at least two bytes.
    if (record.size() < 2) {
        raise<ContentException>(kSource, MessageId::FileFormatInconsistent);
    }
    return record.at(1);
}

} // namespace SecurityApi
