/*
 * Selects DF_TAN as the parent of a record file and takes a retry counter from its record 2.
 */
#include "SeccosCard/SeccosCardDF_TAN__EF_FBZ.h"

#include "Common/Exceptions/ContentException.h"
#include "Common/Exceptions/Raise.h"
#include "SeccosCard/SeccosCard.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/SeccosCard/SeccosCardDF_TAN__EF_FBZ"};

} // namespace

SeccosCardDF_TAN__EF_FBZ::SeccosCardDF_TAN__EF_FBZ(SeccosCard* card)
    : CardRecordFile(card, ByteArray::fromHex("0016"), "DF_TAN__EF_FBZ", 0), card_(card)
{
}

void SeccosCardDF_TAN__EF_FBZ::selectParent()
{
    card_->selectDF_TAN();
}

uint16_t SeccosCardDF_TAN__EF_FBZ::getRetryCounter()
{
    const ByteArray record = read(2);
    // Index 1 is the second byte, so a record of 0 or 1 bytes raises ContentException instead of
    // being read past its end.
    if (record.size() < 2) {
        raise<ContentException>(kSource, MessageId::FileFormatInconsistent);
    }
    return record.at(1);
}

} // namespace SecurityApi
