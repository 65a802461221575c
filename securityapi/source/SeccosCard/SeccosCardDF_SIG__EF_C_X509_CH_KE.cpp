/*
 * Ties the file addressed by C200 to its parent DF_SIG, which selectParent selects through the
 * card passed at construction.
 */
#include "SeccosCard/SeccosCardDF_SIG__EF_C_X509_CH_KE.h"

#include "SeccosCard/SeccosCard.h"

namespace SecurityApi {

SeccosCardDF_SIG__EF_C_X509_CH_KE::SeccosCardDF_SIG__EF_C_X509_CH_KE(SeccosCard* card)
    : CardBinaryFile(card, ByteArray::fromHex("C200"), "EF_C_X509_CH_KE"), card_(card)
{
}

void SeccosCardDF_SIG__EF_C_X509_CH_KE::selectParent()
{
    card_->selectDF_SIG();
}

} // namespace SecurityApi
