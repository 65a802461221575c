/*
 * Reads and writes a transparent card file in blocks, whichever of three ways the file is
 * addressed. The constructor fixes the addressing; read and update then check the range, call
 * selectFile and send one command per block through the card object. readCommand and updateCommand
 * turn a position into the matching command form. The file is selected again on each read or
 * update, so neither relies on a selection left by earlier commands.
 */
#include "CardCommon/CardBinaryFile.h"

#include "CardCommon/CardBaseFunctions.h"
#include "CardCommon/CardMedia.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"

#include <algorithm>
#include <utility>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/CardCommon/CardBinaryFile"};

// Stays well below the 255 data bytes a short command can carry.
constexpr uint32_t kBlockLength = 125;
// The last offset a short EF identifier can address.
constexpr uint32_t kShortIdEnd = 255;
// READ and UPDATE BINARY carry the offset in 15 bits; the top bit of P1
// marks a short EF identifier.
constexpr uint32_t kOffsetEnd = 0x8000;

constexpr const char* kSelectOperation = "CardBinaryFile::selectFile";
constexpr const char* kReadOperation = "CardBinaryFile::read";
constexpr const char* kUpdateOperation = "CardBinaryFile::update";

} // namespace

CardBinaryFile::CardBinaryFile(CardMedia* card, const ByteArray& identifier, std::string name)
    : card_(card), name_(std::move(name)), identifier_(identifier),
      addressing_(Addressing::ByIdentifier)
{
}

// The argument's type decides the addressing: a uint16_t is sent as a two-byte file identifier,
// while an unsigned char picks the short-identifier constructor.
CardBinaryFile::CardBinaryFile(CardMedia* card, uint16_t fileNumber, std::string name)
    : card_(card), name_(std::move(name)), fileNumber_(fileNumber),
      addressing_(Addressing::ByFileNumber)
{
}

CardBinaryFile::CardBinaryFile(CardMedia* card, unsigned char shortId, std::string name)
    : card_(card), name_(std::move(name)), shortId_(shortId), addressing_(Addressing::ByShortId)
{
}

CardBinaryFile::~CardBinaryFile() = default;

// Does nothing here, so for this class the file is looked up from whatever directory is current on
// the card.
void CardBinaryFile::selectParent() {}

void CardBinaryFile::selectFile()
{
    selectParent();
    const std::string message = formatMessage(MessageId::ErrorSelectingNamedFile, name_);
    switch (addressing_) {
    case Addressing::ByIdentifier:
        card_->sendCommandExpectOk(CardBaseFunctions::selectEfApdu(identifier_), kSelectOperation,
                                   message);
        break;
    case Addressing::ByFileNumber:
        card_->sendCommandExpectOk(CardBaseFunctions::selectFileIdApdu(fileNumber_),
                                   kSelectOperation, message);
        break;
    // Nothing is sent, since each READ or UPDATE BINARY names the file itself in P1.
    case Addressing::ByShortId:
        break;
    }
}

ByteArray CardBinaryFile::read(uint16_t offset, uint16_t length)
{
    const uint32_t end = uint32_t(offset) + length;
    // Offset 200 with length 55 ends at 255 and passes; length 56 raises. Both limits are tested
    // before the card is touched.
    if (addressing_ == Addressing::ByShortId && end > kShortIdEnd) {
        raise<ParameterException>(kSource, MessageId::BinaryReadingViaSfiOnlySupportedLength);
    }
    if (end > kOffsetEnd) {
        raise<ParameterException>(kSource, MessageId::OffsetOutBounds);
    }
    selectFile();
    const std::string message = formatMessage(MessageId::ErrorReadingFile, name_);
    ByteArray content;
    // A length of 300 is read as 125, 125 and 50 bytes. A length of zero selects the file, sends
    // no read and returns an empty array, so Le 00, which would ask for 256 bytes, never occurs.
    for (uint32_t position = 0; position < length; position += kBlockLength) {
        const auto block = static_cast<unsigned char>(std::min(kBlockLength, length - position));
        content.append(card_->sendCommandExpectOk(readCommand(offset + position, block),
                                                  kReadOperation, message));
    }
    return content;
}

void CardBinaryFile::update(uint16_t offset, const ByteArray& data)
{
    const uint32_t end = uint32_t(offset) + data.size();
    if (end > kOffsetEnd) {
        raise<ParameterException>(kSource, MessageId::OffsetOutBounds);
    }
    selectFile();
    if (addressing_ == Addressing::ByShortId && end > kShortIdEnd) {
        raise<ParameterException>(kSource, MessageId::BinaryUpdateViaSfiOnlySupportedLength);
    }
    const std::string message = formatMessage(MessageId::ErrorUpdatingFile, name_);
    // Each block is a command of its own, so an update that stops midway leaves the earlier blocks
    // written. Empty data selects the file but writes nothing.
    for (uint32_t position = 0; position < data.size(); position += kBlockLength) {
        const ByteArray part =
            data.subArray(position, std::min(kBlockLength, data.size() - position));
        card_->sendCommandExpectOk(updateCommand(offset + position, part), kUpdateOperation,
                                   message);
    }
}

// The callers have checked that `at` fits the addressing: below 256 by short
// EF identifier, below 8000 hexadecimal otherwise.
ByteArray CardBinaryFile::readCommand(uint32_t at, unsigned char length) const
{
    // For short identifier 5 and position 125, P1 becomes 85 and P2 7D.
    if (addressing_ == Addressing::ByShortId) {
        return CardBaseFunctions::readBinarySfiApdu(shortId_, static_cast<unsigned char>(at),
                                                    length);
    }
    return CardBaseFunctions::readBinaryApdu(static_cast<uint16_t>(at), length);
}

ByteArray CardBinaryFile::updateCommand(uint32_t at, const ByteArray& part) const
{
    if (addressing_ == Addressing::ByShortId) {
        return CardBaseFunctions::updateBinarySfiApdu(shortId_, static_cast<unsigned char>(at),
                                                      part);
    }
    // Here the position is spread over P1 and P2: 300 is sent as 01 2C.
    return CardBaseFunctions::updateBinaryApdu(static_cast<uint16_t>(at), part);
}

} // namespace SecurityApi
