/*
 * Puts the terminal code check in front of the base class's binary write.
 */
#include "BdbCard/BdbCardCardBinaryFile.h"

#include "BdbCard/BdbCard.h"

#include <utility>

namespace SecurityApi {

BdbCardCardBinaryFile::BdbCardCardBinaryFile(BdbCard* card, uint16_t fileId, std::string name)
    : CardBinaryFile(card, fileId, std::move(name)), card_(card)
{
}

BdbCardCardBinaryFile::BdbCardCardBinaryFile(BdbCard* card, unsigned char shortId, std::string name)
    : CardBinaryFile(card, shortId, std::move(name)), card_(card)
{
}

BdbCardCardBinaryFile::~BdbCardCardBinaryFile() = default;

void BdbCardCardBinaryFile::update(uint16_t offset, const ByteArray& data)
{
    // Throws when the card takes neither code, so the write is not sent.
    card_->verifyTerminalCode();
    CardBinaryFile::update(offset, data);
}

// Deliberately does nothing, replacing the base class's step.
void BdbCardCardBinaryFile::selectParent() {}

} // namespace SecurityApi
