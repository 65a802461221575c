/*
 * Ties the file id 0037 to the general record file and makes the MF its parent directory.
 */
#include "SeccosCard/SeccosCardMF__EF_PWDSTATE.h"

#include "SeccosCard/SeccosCard.h"

namespace SecurityApi {

SeccosCardMF__EF_PWDSTATE::SeccosCardMF__EF_PWDSTATE(SeccosCard* card)
    : CardRecordFile(card, ByteArray::fromHex("0037"), "MF__EF_PWDSTATE", 0), card_(card)
{
}

void SeccosCardMF__EF_PWDSTATE::selectParent()
{
    card_->selectMF();
}

} // namespace SecurityApi
