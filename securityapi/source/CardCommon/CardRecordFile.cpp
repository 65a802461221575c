/*
 * Turns record reads and updates into APDUs for the card medium. The constructor used decides the
 * path: with a short identifier one command both addresses the file and names the record, with
 * identifier bytes a select goes first and the record command works on the selected file. Every
 * access begins with selectParent, which derived classes can override.
 */
#include "CardCommon/CardRecordFile.h"

#include "CardCommon/CardBaseFunctions.h"
#include "CardCommon/CardMedia.h"
#include "Common/Exceptions/BaseException.h"
#include "Common/Messages/Messages.h"

#include <utility>

namespace SecurityApi {

namespace {

constexpr const char* kReadOperation = "CardRecordFile::read";
constexpr const char* kUpdateOperation = "CardRecordFile::update";
constexpr const char* kExistsOperation = "CardRecordFile::fileExists";

} // namespace

CardRecordFile::CardRecordFile(CardMedia* card, unsigned char shortId, std::string name,
                               unsigned char recordLength)
    : card_(card), shortId_(shortId), bySfi_(1), name_(std::move(name)), recordLength_(recordLength)
{
}

// shortId_ keeps its default 0 on this path and is not read, since bySfi_ is 0.
CardRecordFile::CardRecordFile(CardMedia* card, const ByteArray& identifier, std::string name,
                               unsigned char recordLength)
    : card_(card), identifier_(identifier), bySfi_(0), name_(std::move(name)),
      recordLength_(recordLength)
{
}

CardRecordFile::~CardRecordFile() = default;

// Does nothing by default, so the file is looked up from whatever directory is current on the
// card.
void CardRecordFile::selectParent() {}

void CardRecordFile::setRecordLength(unsigned char length)
{
    recordLength_ = length;
}

// The operation is the caller's name, so a failed select is reported under the access it belonged
// to.
void CardRecordFile::selectByIdentifier(const std::string& operation)
{
    card_->sendCommandExpectOk(CardBaseFunctions::selectEfApdu(identifier_), operation,
                               formatMessage(MessageId::ErrorSelectingNamedFile, name_));
}

ByteArray CardRecordFile::read(unsigned char recordNumber)
{
    selectParent();
    if (bySfi_ != 0) {
        return card_->sendCommandExpectOk(
            CardBaseFunctions::readRecordApdu(shortId_, recordNumber, recordLength_),
            kReadOperation, MessageId::ErrorReadingFile, name_);
    }
    // The record command that follows carries no file address, so nothing may select another file
    // between the two.
    selectByIdentifier(kReadOperation);
    return card_->sendCommandExpectOk(
        CardBaseFunctions::readRecordNumberApdu(recordNumber, recordLength_), kReadOperation,
        MessageId::ErrorReadingFile, name_);
}

void CardRecordFile::update(unsigned char recordNumber, const ByteArray& data)
{
    selectParent();
    if (bySfi_ != 0) {
        card_->sendCommandExpectOk(
            CardBaseFunctions::updateRecordApdu(shortId_, recordNumber, data), kUpdateOperation,
            MessageId::ErrorUpdatingFile, name_);
        return;
    }
    // Same order as in read: the update goes to the file selected here.
    selectByIdentifier(kUpdateOperation);
    card_->sendCommandExpectOk(CardBaseFunctions::updateRecordCurrentApdu(recordNumber, data),
                               kUpdateOperation, MessageId::ErrorUpdatingFile, name_);
}

bool CardRecordFile::fileExists()
{
    selectParent();
    try {
        selectByIdentifier(kExistsOperation);
    } catch (const BaseException&) {
        return false;
    }
    // A true result leaves the file selected on the card.
    return true;
}

} // namespace SecurityApi
