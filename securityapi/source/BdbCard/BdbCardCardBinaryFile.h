#pragma once

#include "CardCommon/CardBinaryFile.h"

#include <cstdint>
#include <string>

namespace SecurityApi {

class BdbCard;

// A transparent file of the BDB card. Every update presents the terminal
// code first; the parent DF is selected by the card's getters, not here.
class BdbCardCardBinaryFile : public CardBinaryFile {
public:
    BdbCardCardBinaryFile(BdbCard* card, uint16_t fileId, std::string name);
    BdbCardCardBinaryFile(BdbCard* card, unsigned char shortId, std::string name);
    ~BdbCardCardBinaryFile() override;

    void update(uint16_t offset, const ByteArray& data) override;
    void selectParent() override;

protected:
    BdbCard* getBdbCard() const noexcept { return card_; }

private:
    BdbCard* card_;
};

} // namespace SecurityApi
