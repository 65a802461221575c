/*
 * Ties the file addressed by C000 to its parent DF_SIG, which selectParent selects through the
 * card passed at construction.
 */
#include "SeccosCard/SeccosCardDF_SIG__EF_C_X509_CH_DS.h"

#include "SeccosCard/SeccosCard.h"

namespace SecurityApi {

SeccosCardDF_SIG__EF_C_X509_CH_DS::SeccosCardDF_SIG__EF_C_X509_CH_DS(SeccosCard* card)
    : CardBinaryFile(card, ByteArray::fromHex("C000"), "EF_C_X509_CH_DS"), card_(card)
{
}

void SeccosCardDF_SIG__EF_C_X509_CH_DS::selectParent()
{
    card_->selectDF_SIG();
}

} // namespace SecurityApi
