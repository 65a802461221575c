/*
 * Puts the terminal code check in front of the base class's record write.
 */
#include "BdbCard/BdbCardCardRecordFile.h"

#include "BdbCard/BdbCard.h"

#include <utility>

namespace SecurityApi {

BdbCardCardRecordFile::BdbCardCardRecordFile(BdbCard* card, unsigned char shortId, std::string name,
                                             unsigned char recordLength)
    : CardRecordFile(card, shortId, std::move(name), recordLength), card_(card)
{
}

BdbCardCardRecordFile::~BdbCardCardRecordFile() = default;

void BdbCardCardRecordFile::update(unsigned char recordNumber, const ByteArray& data)
{
    // Must stay first: it throws when neither code is accepted, and the record is then not sent.
    card_->verifyTerminalCode();
    CardRecordFile::update(recordNumber, data);
}

} // namespace SecurityApi
