/*
 * Ties the file addressed by 0E02 to its parent DF_SIG, which selectParent selects through the
 * card passed at construction.
 */
#include "SeccosCard/SeccosCardDF_SIG__EF_PK_CH_AUT.h"

#include "SeccosCard/SeccosCard.h"

namespace SecurityApi {

SeccosCardDF_SIG__EF_PK_CH_AUT::SeccosCardDF_SIG__EF_PK_CH_AUT(SeccosCard* card)
    : CardBinaryFile(card, ByteArray::fromHex("0E02"), "EF_PK_CH_AUT"), card_(card)
{
}

void SeccosCardDF_SIG__EF_PK_CH_AUT::selectParent()
{
    card_->selectDF_SIG();
}

} // namespace SecurityApi
