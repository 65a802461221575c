/*
 * Reads single records of the signature counter by building a read command for the file's short
 * identifier and sending it straight through the card. Nothing is cached.
 */
#include "BdbCard/BdbCardDF_BANKING_EF_SEQ.h"

#include "BdbCard/BdbCard.h"
#include "CardCommon/CardBaseFunctions.h"
#include "CardCommon/StatusWords.h"
#include "Common/Exceptions/CardCommandException.h"
#include "Common/Exceptions/Raise.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/BdbCard/BdbCardDF_BANKING_EF_SEQ"};
constexpr unsigned char kShortId = 0x10;
constexpr unsigned char kRecordLength = 4;

} // namespace

// The card is borrowed, not owned, and has to outlive this object.
BdbCardDF_BANKING_EF_SEQ::BdbCardDF_BANKING_EF_SEQ(BdbCard* card) : card_(card) {}

ByteArray BdbCardDF_BANKING_EF_SEQ::readRecord(unsigned char recordNumber)
{
    const CardResponse response =
        card_->sendCommand(CardBaseFunctions::readRecordApdu(kShortId, recordNumber, kRecordLength),
                           "BdbCardDF_BANKING_EF_SEQ::readRecord");
    // Any status but success throws, warnings included, so returned data always comes with 90 00.
    if (response.getStatusWord() != StatusWords::kOk) {
        throw CardCommandException(
            formatMessageWithStatusText(MessageId::ReadingSignatureCounterFailed,
                                        response.getStatusWord()),
            response, __LINE__, kSource.text());
    }
    return response.getData();
}

} // namespace SecurityApi
