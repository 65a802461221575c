/*
 * Reads record 1 anew on each call and judges by its length whether it holds data.
 */
#include "SeccosCard/SeccosCardMF__EF_RCD.h"

#include "Common/Exceptions/CardCommandException.h"
#include "SeccosCard/SeccosCard.h"

namespace SecurityApi {

SeccosCardMF__EF_RCD::SeccosCardMF__EF_RCD(SeccosCard* card)
    : CardRecordFile(card, ByteArray::fromHex("0035"), "MF__EF_RCD", 0), card_(card)
{
}

void SeccosCardMF__EF_RCD::selectParent()
{
    // readFirstRecord selects the MF itself.
}

ByteArray SeccosCardMF__EF_RCD::readFirstRecord()
{
    card_->selectMF();
    try {
        return read(1);
    } catch (const CardCommandException&) {
        // A refused read counts as no data, so hasData() gives false; a failing selectMF() lies
        // outside the try and is passed on.
        return ByteArray();
    }
}

bool SeccosCardMF__EF_RCD::hasData()
{
    return readFirstRecord().size() > 1;
}

} // namespace SecurityApi
