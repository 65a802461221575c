/*
 * Fetches the card's EF_GDO once on demand and serves two slices of it from memory. Either getter
 * triggers readContent while read_ is false; that call selects the MF, so a first read changes the
 * card's current directory and callers working in another one must select it again.
 */
#include "BdbCard/BdbCardMF_EF_GDO.h"

#include "BdbCard/BdbCard.h"
#include "CardCommon/CardBaseFunctions.h"
#include "Common/Messages/Messages.h"

namespace SecurityApi {

namespace {

constexpr uint16_t kFileId = 0x2F02;
constexpr unsigned char kContentLength = 12;
constexpr uint32_t kStandardCodeOffset = 6;
constexpr uint32_t kStandardCodeLength = 5;
constexpr uint32_t kCardNumberOffset = 2;
constexpr uint32_t kCardNumberLength = 10;

} // namespace

BdbCardMF_EF_GDO::BdbCardMF_EF_GDO(BdbCard* card)
    : BdbCardCardBinaryFile(card, kFileId, "MF_EF_GDO")
{
}

BdbCardMF_EF_GDO::~BdbCardMF_EF_GDO() = default;

void BdbCardMF_EF_GDO::readContent()
{
    getBdbCard()->selectMF();
    selectFile();
    // Marked before sending, since the command's own flag is what keeps the answer out of traces.
    ByteArray command = CardBaseFunctions::readBinaryApdu(0, kContentLength);
    command.setSensitive();
    ByteArray content =
        getBdbCard()->sendCommandExpectOk(command, "BdbCardMF_EF_GDO::readContent",
                                          formatMessage(MessageId::ErrorReadingFile, getName()));
    content.setSensitive();
    ByteArray standardCode = content.subArray(kStandardCodeOffset, kStandardCodeLength);
    standardCode.setSensitive();
    // Bytes 2 to 11 reach exactly to the end of the 12-byte content (2 + 10 = 12), so a shorter
    // kContentLength would no longer cover the slice.
    cardNumber_ = content.subArray(kCardNumberOffset, kCardNumberLength);
    standardCode_ = standardCode;
    content_ = content;
    // Set last: if the command or a slice throws, the flag stays false and the next getter reads
    // the card again.
    read_ = true;
}

ByteArray BdbCardMF_EF_GDO::getStandardCodeBytes()
{
    if (!read_) {
        readContent();
    }
    return standardCode_;
}

ByteArray BdbCardMF_EF_GDO::getCardNumber()
{
    if (!read_) {
        readContent();
    }
    return cardNumber_;
}

} // namespace SecurityApi
