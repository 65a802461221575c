#pragma once

#include "Common/Values/ByteArray.h"

#include <cstdint>
#include <string>

namespace SecurityApi {

class CardMedia;

// A transparent elementary file of a chip card, read and written by offset
// through its medium, so PIN requests and lost cards are handled there. The
// file is selected by its identifier bytes, by its 16-bit file number, or
// not at all and addressed by its short EF identifier. Card types derive
// their files from it and override selectParent to select the DF first.
class CardBinaryFile {
public:
    enum class Addressing : unsigned char { ByIdentifier = 0, ByFileNumber = 1, ByShortId = 2 };

    // The medium is not owned and must outlive the file.
    CardBinaryFile(CardMedia* card, const ByteArray& identifier, std::string name);
    CardBinaryFile(CardMedia* card, uint16_t fileNumber, std::string name);
    CardBinaryFile(CardMedia* card, unsigned char shortId, std::string name);
    virtual ~CardBinaryFile();

    // Reads in blocks of 125 bytes after selecting the file. By short EF
    // identifier the file's end must stay below 256 (ParameterException 477).
    virtual ByteArray read(uint16_t offset, uint16_t length);
    // Writes in blocks of 125 bytes after selecting the file; by short EF
    // identifier the end must stay below 256 (ParameterException 478).
    virtual void update(uint16_t offset, const ByteArray& data);
    // Selects what must be current before the file is selected; nothing here.
    virtual void selectParent();

    void selectFile();

    const std::string& getName() const noexcept { return name_; }
    Addressing getAddressing() const noexcept { return addressing_; }

protected:
    CardMedia* getCard() const noexcept { return card_; }

private:
    ByteArray readCommand(uint32_t at, unsigned char length) const;
    ByteArray updateCommand(uint32_t at, const ByteArray& part) const;

    CardMedia* card_;
    std::string name_;
    uint16_t fileNumber_ = 0;
    ByteArray identifier_;
    unsigned char shortId_ = 0;
    Addressing addressing_;
};

} // namespace SecurityApi
