/*
 * Reads record 1 of a record file below DF_SIG and turns a refused read into an empty result, so
 * hasData() answers false instead of throwing.
 */
#include "SeccosCard/SeccosCardDF_SIG__EF_RCD.h"

#include "Common/Exceptions/CardCommandException.h"
#include "SeccosCard/SeccosCard.h"

namespace SecurityApi {

SeccosCardDF_SIG__EF_RCD::SeccosCardDF_SIG__EF_RCD(SeccosCard* card)
    : CardRecordFile(card, ByteArray::fromHex("0035"), "DF_SIG__EF_RCD", 0), card_(card)
{
}

void SeccosCardDF_SIG__EF_RCD::selectParent()
{
    card_->selectDF_SIG();
}

ByteArray SeccosCardDF_SIG__EF_RCD::readFirstRecord()
{
    // Outside the try, so a failed selection of DF_SIG is not mistaken for an empty record.
    card_->selectDF_SIG();
    try {
        return read(1);
    } catch (const CardCommandException&) {
        return ByteArray();
    }
}

bool SeccosCardDF_SIG__EF_RCD::hasData()
{
    return readFirstRecord().size() > 1;
}

} // namespace SecurityApi
