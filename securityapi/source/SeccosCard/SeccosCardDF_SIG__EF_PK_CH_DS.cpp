/*
 * Ties the file addressed by 0E04 to its parent DF_SIG, which selectParent selects through the
 * card passed at construction.
 */
#include "SeccosCard/SeccosCardDF_SIG__EF_PK_CH_DS.h"

#include "SeccosCard/SeccosCard.h"

namespace SecurityApi {

SeccosCardDF_SIG__EF_PK_CH_DS::SeccosCardDF_SIG__EF_PK_CH_DS(SeccosCard* card)
    : CardBinaryFile(card, ByteArray::fromHex("0E04"), "EF_PK_CH_DS"), card_(card)
{
}

void SeccosCardDF_SIG__EF_PK_CH_DS::selectParent()
{
    card_->selectDF_SIG();
}

} // namespace SecurityApi
