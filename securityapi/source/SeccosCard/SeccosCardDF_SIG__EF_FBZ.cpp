/*
 * Fetches a retry counter from the file 0016 under DF_SIG. Each call of getRetryCounter reads
 * record 1 again, so the value is not cached.
 */
#include "SeccosCard/SeccosCardDF_SIG__EF_FBZ.h"

#include "Common/Exceptions/ContentException.h"
#include "Common/Exceptions/Raise.h"
#include "SeccosCard/SeccosCard.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/SeccosCard/SeccosCardDF_SIG__EF_FBZ"};

} // namespace

SeccosCardDF_SIG__EF_FBZ::SeccosCardDF_SIG__EF_FBZ(SeccosCard* card)
    : CardRecordFile(card, ByteArray::fromHex("0016"), "DF_SIG__EF_FBZ", 0), card_(card)
{
}

void SeccosCardDF_SIG__EF_FBZ::selectParent()
{
    card_->selectDF_SIG();
}

uint16_t SeccosCardDF_SIG__EF_FBZ::getRetryCounter()
{
    const ByteArray record = read(1);
    // The counter is the second byte, so a shorter record cannot hold it: 03 02 gives 2.
    if (record.size() < 2) {
        raise<ContentException>(kSource, MessageId::FileFormatInconsistent);
    }
    return record.at(1);
}

} // namespace SecurityApi
