/*
 * Reads record 1 from the card, keeps it in the object and answers both getters from that copy.
 * The getters load it themselves when nothing is loaded yet, so callers need no order of calls. A
 * direct call of load() reads the card again and replaces the copy.
 */
#include "SeccosCard/SeccosCardMF__EF_ID.h"

#include "CardCommon/CardBaseFunctions.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SelectCardApplicationException.h"
#include "Common/Messages/Messages.h"
#include "SeccosCard/SeccosCard.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/SeccosCard/SeccosCardMF__EF_ID"};
constexpr uint32_t kVersionOffset = 23;
constexpr const char* kReadOperation = "CardRecordFile::read";

} // namespace

SeccosCardMF__EF_ID::SeccosCardMF__EF_ID(SeccosCard* card)
    : CardRecordFile(card, ByteArray::fromHex("0003"), "MF__EF_ID", 0), card_(card)
{
}

void SeccosCardMF__EF_ID::selectParent()
{
    card_->selectMF();
}

// Record 1 holds the card number, from which the automatic TAN PIN is made:
// the read is a sensitive command, so its answer stays out of traces.
SeccosCardMF__EF_ID& SeccosCardMF__EF_ID::load()
{
    // The file is selected by its id below the MF, so the MF has to be current first.
    selectParent();
    card_->sendCommandExpectOk(CardBaseFunctions::selectEfApdu(ByteArray::fromHex("0003")),
                               kReadOperation,
                               formatMessage(MessageId::ErrorSelectingNamedFile, getName()));
    ByteArray command = CardBaseFunctions::readRecordNumberApdu(1, 0);
    command.setSensitive();
    content_ = card_->sendCommandExpectOk(command, kReadOperation,
                                          formatMessage(MessageId::ErrorReadingFile, getName()));
    // Reached only when both commands succeeded; after a failed first load the next getter tries
    // again.
    loaded_ = true;
    return *this;
}

ByteArray SeccosCardMF__EF_ID::getContent()
{
    if (!loaded_) {
        load();
    }
    return content_;
}

unsigned char SeccosCardMF__EF_ID::getSeccosVersionByte()
{
    if (!loaded_) {
        load();
    }
    // The offset counts from 0: a record of 23 bytes ends at index 22 and is refused, one of 24
    // bytes passes.
    if (content_.size() <= kVersionOffset) {
        throw SelectCardApplicationException(
            formatMessage(MessageId::CardNotSeccosSeccosBasicTypeError,
                          "Die Datei EF_ID ist zu kurz."),
            0, __LINE__, kSource.text());
    }
    return content_.at(kVersionOffset);
}

} // namespace SecurityApi
